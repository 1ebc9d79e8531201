// EventHandOff.h -- how libkel++ hands pending events to the host's Tcl during long loops.
// handOffEvent() is Tcl_DoOneEvent(-1): it services at most one pending event of any kind and
// never waits.  Tcl is the host's: libkel++ leaves Tcl_CreateInterp, Tcl_DeleteInterp,
// Tcl_CreateThreadExitHandler and Tcl_DoOneEvent undefined, so a program using it links Tcl.
// The host need not start Tcl.  A thread's first call creates and deletes one interpreter, which
// brings up Tcl's subsystems if nothing has yet (before Tcl_FindExecutable or a first
// interpreter, Tcl_DoOneEvent crashes) and registers the thread with Tcl's notifier, and is
// harmless where something has done either.  It leaves the executable name alone, so the host
// may call Tcl_FindExecutable later as usual.  Later calls in the thread cost one flag test on
// top of Tcl_DoOneEvent.  With no event pending, nothing runs, so a host that never queues
// events gets the same results whether or not it started Tcl.
// Threads: any number may hand off at once.  The FFT layer (so the transforms and the Poisson
// solver) and krand, though, keep one state for the process and serve one thread at a time; threads
// may take turns.  As with any use of Tcl, a thread that has handed off keeps Tcl's data for it
// until it calls Tcl_FinalizeThread; that disturbs no other thread (each is registered on its own,
// so Tcl's notifier runs until the last one finalizes), and a thread that computes again afterwards
// starts again on its next call.  A thread that ends without finalizing leaves about 140 kB of
// Tcl's data, and a later thread given the same thread id is never registered with Tcl's notifier:
// events queued to it are dropped (nothing hangs or crashes).  The finalize runs an exit handler in
// libkel++, which is linked to stay mapped once loaded, so a thread may finalize after a host has
// closed the library with dlclose.
#pragma once

void handOffEvent();
