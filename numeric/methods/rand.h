// rand.h -- krand: Knuth's subtractive random generator, one state for the whole process.
// Returns the next number in [0, 1) (a multiple of 1e-9).  The generator (re)starts when *seed
// is negative or on the very first call, and then sets *seed to 1; a non-negative seed does not
// reseed, so passing -1 again restarts the same sequence.  Callers share the state, so one thread
// at a time may draw (threads may take turns).
#pragma once

double krand(int* seed);
