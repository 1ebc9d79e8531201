// EventHandOff.cc -- the hand-off of pending events to the host's Tcl (see EventHandOff.h).
#include "methods/EventHandOff.h"

#include <tcl.h>

namespace {

// Tcl 8.6 exports no test of whether its subsystems are up, and before they are, even reading the
// executable name crashes.  Its first interpreter brings them up; a second Tcl_FindExecutable
// would too, but would replace the name the host gave.
bool startTclSubsystems()
{
    Tcl_DeleteInterp(Tcl_CreateInterp());
    return true;
}

}  // namespace

void handOffEvent()
{
    static const bool started = startTclSubsystems();   // once per process; C++ makes it thread-safe
    (void)started;
    Tcl_DoOneEvent(-1);
}
