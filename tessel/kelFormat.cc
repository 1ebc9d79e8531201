// kelFormat.cc -- element values as text.
#include "tessel/kelFormat.h"

#include <cstdio>
#include <cstdlib>
#include "tessel/KelTclObject.h"

void kelFormatNumber(char* buf, double v, int code)
{
    // Integer element types print their value truncated toward zero by the long long cast, so 3.9
    // becomes "3".
    if (code == VarInt || code == VarShort || code == VarUChar || code == VarMask) {
        std::snprintf(buf, KEL_NUMBER_SPACE, "%lld", (long long)v);
        return;
    }
    int maxDigits = code == VarFloat ? 9 : 17;
    // Tries 6 significant digits and then more, until the text parses back to the same float or
    // double, so 0.1 stops at 6 digits as "0.1".
    for (int digits = 6; digits <= maxDigits; ++digits) {
        std::snprintf(buf, KEL_NUMBER_SPACE, "%.*g", digits, v);
        double back = std::strtod(buf, nullptr);
        if (code == VarFloat ? float(back) == float(v) : back == v) return;
    }
}
