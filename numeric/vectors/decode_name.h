// decode_name.h -- parser of raw data-file names "<base>_<type>_<extent1>_<extent2>.d".
// decode_ary_name returns 0 and fills the record, or the first fault found, reading from the
// right: 1 no ".", 2-4 a missing "_" before the second extent, first extent or type word,
// 5 an extent that is not all digits, 6 an extension not beginning with d or D, 7 a type word
// not recognised, 8 a word "A?" whose second letter is neither I nor F.  Prints nothing.
#pragma once

struct DataFileDesc {
    int type;    // type code (5 float, 3 int, 2 double, 4 short, 1 complex float, ...)
    int size;    // element size in bytes
    int n1;      // first extent
    int n2;      // second extent
};

int decode_ary_name(const char* name, DataFileDesc* d);
// Type code and element size from a type word, by its first one or two letters, any case.
int get_variable(const char* type, DataFileDesc* d);
// All-digit text to a number (0 and return 0 for empty text); anything else gives 0, returns 5.
int string_int(const char* s, int* value);
