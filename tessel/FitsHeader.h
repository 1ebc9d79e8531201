// FitsHeader.h -- the header cards of a FITS image held by an array object.
// Cards keep the file's order; keywords compare without regard to case.  Values are kept as the
// file's value text (strings with their quotes), so setValue("BITPIX", " -32") stores exactly
// " -32".  Structural keywords are not consulted when an array is written: the data decide them.
#pragma once
#include <string>
#include <vector>

class FitsHeader {
public:
    struct Card {
        std::string key;
        std::string value;     // value text, "" for commentary cards
        std::string comment;
    };

    void clear() { cards.clear(); }
    // Appends a card (keeps duplicates, as COMMENT and HISTORY need).
    void addCard(const char* key, const char* value, const char* comment);
    // The value text of the first card of key, or null when there is none.
    const char* getValue(const char* key) const;
    // The value as a number: 0 and *out set; 1 when key is missing, 2 when its value is no
    // number (quoted numbers and Fortran "D" exponents are numbers; T, F and other text are not).
    int getDoubleValue(const char* key, double* out) const;
    // The value as a number, or a quiet NaN when it is missing or no number.
    double getDoubleValue(const char* key) const;
    // Replaces the value text of the first card of key, or appends a card; returns 0, or 1 for
    // a null or empty key.
    int setValue(const char* key, const char* text);
    const std::vector<Card>& getCards() const { return cards; }

private:
    std::vector<Card> cards;
    const Card* find(const char* key) const;
};
