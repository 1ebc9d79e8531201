// KelHash.cc -- name-to-pointer table of the scripting classes.
#include "tessel/KelHash.h"

void KelHash::addPointer(const char* name, void* pointer)
{
    // Replacing an entry clears the other pointer kind, so each name holds either a plain pointer
    // or a procedure, never both.
    table[name] = Entry{pointer, nullptr};
}

void KelHash::addPointer(const char* name, KelTclProc* proc)
{
    table[name] = Entry{nullptr, proc};
}

void* KelHash::getPointer(const char* name) const
{
    if (!name) return nullptr;
    auto it = table.find(name);
    if (it == table.end()) return nullptr;
    // A procedure entry is returned cast to a plain pointer, so this finds entries of either kind.
    return it->second.proc ? reinterpret_cast<void*>(it->second.proc) : it->second.pointer;
}

KelTclProc* KelHash::getProc(const char* name) const
{
    if (!name) return nullptr;
    auto it = table.find(name);
    // Entries added as plain pointers give null here.
    return it == table.end() ? nullptr : it->second.proc;
}

int KelHash::listContents(Tcl_Interp* interp) const
{
    if (!interp) return 1;
    // Names come out in the map's key order, whatever their order of insertion.
    for (const auto& entry : table) Tcl_AppendElement(interp, entry.first.c_str());
    return 0;
}
