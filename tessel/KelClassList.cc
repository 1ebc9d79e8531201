// KelClassList.cc -- class names of a scripting object.
#include "tessel/KelClassList.h"

void KelClassList::addClass(const char* name)
{
    // Null, empty and already-present names are ignored, so the joined string never repeats a name
    // or holds doubled blanks.
    if (!name || !*name || match(name)) return;
    names.emplace_back(name);
    // The blank goes only between names, so one name stands alone.
    if (!joined.empty()) joined += ' ';
    joined += name;
}

int KelClassList::match(const char* name) const
{
    if (!name) return 0;
    for (const std::string& n : names)
        if (n == name) return 1;
    return 0;
}
