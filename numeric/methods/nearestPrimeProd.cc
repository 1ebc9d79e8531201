// nearestPrimeProd.cc -- first primes and the nearest product of them (see nearestPrimeProd.h).
#include "methods/nearestPrimeProd.h"

#include <cmath>
#include <cstdlib>

#include "vectors/KelMath.h"
#include "vectors/VecBase.h"

// Any n below 2 is raised to 1, so the table always holds at least the prime 2 and the search loop
// below needs no special start.
ListOfPrimes::ListOfPrimes(int n) : count(n >= 2 ? n : 1), primes(nullptr)
{
    primes = static_cast<int*>(std::malloc(sizeof(int) * size_t(count)));
    if (!primes) kelAbort("ListOfPrimes: unable to allocate prime table\n");
    primes[0] = 2;
    int found = 1;
    // Trial division by the primes found so far: a candidate is prime unless one of them divides
    // it. Testing stops once a prime exceeds the square root of the candidate. For 25 the limit is
    // 5, and 5 divides it.
    for (int cand = 3; found < count; cand++) {
        int limit = int(std::sqrt(double(cand)));
        bool prime = true;
        for (int i = 0; i < found; i++) {
            if (cand % primes[i] == 0) {
                prime = false;
                break;
            }
            // Checked after the division test, so a prime equal to the limit is still tried. For 9
            // the limit is 3, and 3 divides it.
            if (primes[i] > limit) break;
        }
        if (prime) primes[found++] = cand;
    }
}

ListOfPrimes::~ListOfPrimes() { std::free(primes); }

NearestPrimeProd::NearestPrimeProd(int n) : ListOfPrimes(n), exponents(nullptr)
{
    exponents = static_cast<int*>(std::calloc(size_t(count), sizeof(int)));
    if (!exponents) kelAbort("NearestPrimeProd: unable to allocate exponent table\n");
}

NearestPrimeProd::NearestPrimeProd(int, int n) : NearestPrimeProd(n) {}

NearestPrimeProd::~NearestPrimeProd() { std::free(exponents); }

int NearestPrimeProd::above(int x)
{
    for (int i = 0; i < count; i++) exponents[i] = 0;
    // The absolute value is taken in long long so that negating the most negative int cannot
    // overflow.
    long long start = x < 0 ? -(long long)x : (long long)x;
    long long v = start;
    // For |x| <= 1 the loop never runs: the result is 1 with all exponents 0.
    while (v > 1) {
        bool divided = false;
        for (int i = 0; i < count; i++) {
            if (v % primes[i] == 0) {
                v /= primes[i];
                exponents[i]++;
                divided = true;
            }
        }
        // Example with primes 2, 3, 5, 7: above(101) tries 101, then 102 (leaving 17), then 103
        // and 104 (leaving 13), and stops at 105 = 3 * 5 * 7.
        if (!divided) {   // a factor outside the list: try the next candidate
            v = ++start;
            for (int i = 0; i < count; i++) exponents[i] = 0;
        }
    }
    int result = 1;
    // Rebuilds the accepted candidate from its exponents.
    for (int i = 0; i < count; i++) result *= ipow<int>(primes[i], exponents[i]);
    return result;
}
