// FitsHeader.cc -- header cards of a FITS image.
#include "tessel/FitsHeader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <strings.h>

void FitsHeader::addCard(const char* key, const char* value, const char* comment)
{
    // A null argument is stored as an empty string, and a repeated key is appended rather than
    // merged, so later lookups still find the earlier card.
    cards.push_back(Card{key ? key : "", value ? value : "", comment ? comment : ""});
}

const FitsHeader::Card* FitsHeader::find(const char* key) const
{
    if (!key) return nullptr;
    // Linear scan in file order; the first case-insensitive match wins, so "bitpix" finds a card
    // written "BITPIX".
    for (const Card& c : cards)
        if (strcasecmp(c.key.c_str(), key) == 0) return &c;
    return nullptr;
}

const char* FitsHeader::getValue(const char* key) const
{
    const Card* c = find(key);
    return c ? c->value.c_str() : nullptr;
}

int FitsHeader::getDoubleValue(const char* key, double* out) const
{
    const Card* c = find(key);
    if (!c) return 1;
    std::string t = c->value;
    // Strip blanks, then one pair of quotes and the blanks inside them.
    auto trim = [](std::string& s) {
        size_t a = s.find_first_not_of(" \t");
        size_t b = s.find_last_not_of(" \t");
        // An all-blank value becomes empty; otherwise blanks are cut from both ends, e.g. "  12 "
        // gives a=2, b=3 and so "12".
        s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    trim(t);
    // Only one enclosing pair of quotes is removed, e.g. "' 1.5 '" becomes "1.5"; a lone quote
    // leaves the text non-numeric.
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') {
        t = t.substr(1, t.size() - 2);
        trim(t);
    }
    if (t.empty()) return 2;
    // Fortran double-precision exponents: "1.0D3" becomes "1.0E3", read as 1000.
    for (char& ch : t)
        if (ch == 'D' || ch == 'd') ch = 'E';
    // Only plain decimal numbers: strtod alone would also take "inf", "nan" and hex.
    for (char ch : t)
        if (!(std::isdigit((unsigned char)ch) || ch == '+' || ch == '-' || ch == '.' || ch == 'E' || ch == 'e'))
            return 2;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // The whole text must be consumed: "1-2" passes the character filter but strtod stops at '-',
    // giving 2; an overflow such as "1E999" yields infinity and is rejected too.
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return 2;
    *out = v;
    return 0;
}

double FitsHeader::getDoubleValue(const char* key) const
{
    double v;
    // Both a missing key and a non-numeric value give NaN, so callers needing to tell them apart
    // use the two-argument form.
    return getDoubleValue(key, &v) == 0 ? v : std::numeric_limits<double>::quiet_NaN();
}

int FitsHeader::setValue(const char* key, const char* text)
{
    if (!key || !*key) return 1;
    // Only the first matching card changes; later duplicates keep their values, and an absent key
    // is appended with an empty comment.
    for (Card& c : cards)
        if (strcasecmp(c.key.c_str(), key) == 0) {
            c.value = text ? text : "";
            return 0;
        }
    addCard(key, text, "");
    return 0;
}
