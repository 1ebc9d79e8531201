// KelHash.h -- name-to-pointer table; each scripting class keeps one static table of its
// subcommand procedures.  Names are copied; the pointers are not owned.  Lookups of names that
// are absent give null.  Listing is in byte order of the names, so it does not depend on the
// order of insertion.
#pragma once
#include <map>
#include <string>
#include <tcl.h>

class KelTclObject;

// A subcommand procedure: argv[0] is the object's name, argv[1] the subcommand word, argc counts
// both.  Returns 0 (success, empty result), 1 (error, message set) or KEL_RESULT_SET (success,
// result set).
typedef int KelTclProc(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[]);

class KelHash {
public:
    // Adds or replaces the entry for name.
    void addPointer(const char* name, void* pointer);
    void addPointer(const char* name, KelTclProc* proc);
    void* getPointer(const char* name) const;
    // The entry as a subcommand procedure (entries added as procedures only).
    KelTclProc* getProc(const char* name) const;
    // Appends every name to the interpreter's result as a list element; returns 0, or 1 when
    // interp is null.
    int listContents(Tcl_Interp* interp) const;
    int size() const { return int(table.size()); }

private:
    struct Entry {
        void* pointer;
        KelTclProc* proc;
    };
    std::map<std::string, Entry> table;
};
