// KelClassList.h -- the class names of a scripting object, most general first ("KelArray",
// then "VqImage" for an image).  classString() joins them with single blanks, so a plain array
// object gives exactly "KelArray".
#pragma once
#include <string>
#include <vector>

class KelClassList {
public:
    // Appends name unless the list already holds it.
    void addClass(const char* name);
    // 1 when name is one of the object's classes, else 0.
    int match(const char* name) const;
    const char* classString() const { return joined.c_str(); }

private:
    std::vector<std::string> names;
    std::string joined;
};
