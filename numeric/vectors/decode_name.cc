// decode_name.cc -- data-file name parsing.
#include "vectors/decode_name.h"

#include <cctype>
#include <string>

// Digits accumulate in an unsigned value, so "256" goes 2, 25, 256. Any other character, including
// a sign, gives 0 and returns 5.
int string_int(const char* s, int* value)
{
    unsigned v = 0;   // wraps on absurdly long digit strings instead of overflowing
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') {
            *value = 0;
            return 5;
        }
        v = v * 10 + (*s - '0');
    }
    *value = int(v);
    return 0;
}

int get_variable(const char* type, DataFileDesc* d)
{
    auto set = [d](int code, int size) {
        d->type = code;
        d->size = size;
        return 0;
    };
    // Only the first two letters count and case is ignored. So "float" reads as F (code 5, size
    // 4), "cf" reads as C then F (code 1, size 8), and an empty word returns 7.
    char c0 = char(std::toupper((unsigned char)type[0]));
    char c1 = c0 ? char(std::toupper((unsigned char)type[1])) : '\0';
    switch (c0) {
    case 'A':
        if (c1 == 'I') return set(9, 4);
        if (c1 == 'F') return set(10, 4);
        return 8;
    case 'B': return set(8, 1);
    case 'C':
        switch (c1) {
        case 'A': return set(11, 16);
        case 'D': return set(0, 16);
        case 'F': return set(1, 8);
        case 'I': return set(6, 8);
        case 'S': return set(7, 4);
        default: return 7;
        }
    case 'D': return set(2, 8);
    case 'F': return set(5, 4);
    case 'I': return set(3, 4);
    case 'S': return set(4, 2);
    case 'U':
        switch (c1) {
        case 'B': return set(14, 1);
        case 'I': return set(12, 4);
        case 'S': return set(13, 2);
        default: return 7;
        }
    default: return 7;
    }
}

int decode_ary_name(const char* name, DataFileDesc* d)
{
    // Pieces are cut from the right with rfind, so the base may itself contain '_'. For example,
    // "my_img_f_1_256.d" gives extension "d", extents 1 and 256, type "f" and base "my_img".
    std::string rest(name);
    auto cut = [&rest](char at, std::string& piece) {
        std::string::size_type p = rest.rfind(at);
        if (p == std::string::npos) return false;
        piece = rest.substr(p + 1);
        rest.erase(p);
        return true;
    };
    std::string ext, second, first, type;
    if (!cut('.', ext)) return 1;
    if (!cut('_', second)) return 2;
    if (!cut('_', first)) return 3;
    if (!cut('_', type)) return 4;
    // The extents are stored before the extension is checked, so n1 and n2 may be filled even when
    // 6, 7 or 8 is returned.
    if (string_int(first.c_str(), &d->n1) || string_int(second.c_str(), &d->n2)) return 5;
    if (ext.empty() || (ext[0] != 'd' && ext[0] != 'D')) return 6;
    return get_variable(type.c_str(), d);
}
