// EventHandOff.h -- how libkel++ hands pending events to the host's Tcl during long loops.
// handOffEvent() is Tcl_DoOneEvent(-1): it services at most one pending event of any kind and
// never waits.  Tcl is the host's: libkel++ leaves Tcl_CreateInterp, Tcl_DeleteInterp and
// Tcl_DoOneEvent undefined, so a program using it links Tcl.  The host need not start Tcl: the
// first call in the process, from whichever thread, creates and deletes one interpreter, which
// brings up Tcl's subsystems if nothing has yet (before Tcl_FindExecutable or a first
// interpreter, Tcl_DoOneEvent crashes) and is harmless if something has.  It leaves the
// executable name alone, so the host may call Tcl_FindExecutable later as usual.  Later calls
// cost one flag test on top of Tcl_DoOneEvent.  With no event pending, nothing runs, so a host
// that never queues events gets the same results whether or not it started Tcl.  As with any
// use of Tcl, a thread that has handed events keeps Tcl's data for it until it calls
// Tcl_FinalizeThread.
#pragma once

void handOffEvent();
