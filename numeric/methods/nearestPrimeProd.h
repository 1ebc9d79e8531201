// nearestPrimeProd.h -- sizes that factor over small primes.
// ListOfPrimes(n) holds the first n primes (at least one: n below 2 gives just 2) in increasing
// order.  NearestPrimeProd(n).above(x) is the smallest number from |x| upward whose prime factors
// all lie among those primes (|x| <= 1 gives 1); with n = 4 (2, 3, 5, 7) it picks array sizes the
// FFT handles well: above(101) = 105, above(1021) = 1024.  exponents[i] holds the power of
// primes[i] in the last result until the next call.  Both own their tables; an allocation failure
// aborts.
#pragma once

class ListOfPrimes {
public:
    explicit ListOfPrimes(int n);
    ~ListOfPrimes();
    ListOfPrimes(const ListOfPrimes&) = delete;
    ListOfPrimes& operator=(const ListOfPrimes&) = delete;

    int count;     // number of primes, >= 1
    int* primes;   // primes[0..count-1]
};

class NearestPrimeProd : public ListOfPrimes {
public:
    explicit NearestPrimeProd(int n);
    NearestPrimeProd(int a, int n);   // a is ignored
    ~NearestPrimeProd();

    int above(int x);

    int* exponents;   // exponents[0..count-1] of the last result
};
