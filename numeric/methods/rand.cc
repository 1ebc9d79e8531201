// rand.cc -- krand (see rand.h).
#include "methods/rand.h"

namespace {

const long long kBig = 1000000000;   // modulus
const long long kSeed = 161803398;
const double kFactor = 1.0e-9;

// Shared by every caller: the first call seeds, whatever its seed.
int initialised = 0;
int table[56];   // used from 1
int inext, inextp;

}  // namespace

double krand(int* seed)
{
    if (*seed < 0 || !initialised) {
        initialised = 1;
        long long s = *seed;
        long long mj = kSeed - (s < 0 ? -s : s);
        table[55] = int(mj);
        long long mk = 1;
        for (int i = 1; i <= 54; i++) {
            // Since 21 and 55 share no factor, 21 i mod 55 visits each index 1..54 exactly once.
            int ii = (21 * i) % 55;
            table[ii] = int(mk);
            mk = mj - mk;
            if (mk < 0) mk += kBig;
            mj = table[ii];
        }
        // Four rounds of mixing before the first value is drawn.
        for (int k = 1; k <= 4; k++) {
            for (int i = 1; i <= 55; i++) {
                long long t = (long long)table[i] - table[1 + (i + 30) % 55];
                if (t < 0) t += kBig;
                table[i] = int(t);
            }
        }
        inext = 0;
        // The two indices stay 31 apart modulo 55.
        inextp = 31;
        *seed = 1;
    }
    if (++inext == 56) inext = 1;
    if (++inextp == 56) inextp = 1;
    // Each result replaces the entry it came from, staying in [0, kBig), so scaling by kFactor
    // gives [0, 1).
    long long mj = (long long)table[inext] - table[inextp];
    if (mj < 0) mj += kBig;
    table[inext] = int(mj);
    return double(mj) * kFactor;
}
