// EventHandOff.cc -- the hand-off of pending events to the host's Tcl (see EventHandOff.h).
#include "methods/EventHandOff.h"

#include <tcl.h>

namespace {

// Whether this thread has its own part of Tcl up: its notifier registered, which keeps Tcl's
// notifier running for it however other threads come and go.  Read on every hand-off, so it
// sits in the static TLS block (one load, no __tls_get_addr call); libkel++ comes with the
// host program, and a library loaded later still finds room for one byte there.
__attribute__((tls_model("initial-exec"))) thread_local bool threadStarted = false;

void forgetThreadStart(ClientData) { threadStarted = false; }

// Tcl 8.6 exports no test of whether its subsystems are up, nor a call that registers a thread
// with the notifier alone, and before the subsystems are up even reading the executable name
// crashes.  Creating an interpreter does both, in the calling thread, and is harmless where
// something has done them already; Tcl_FindExecutable would too, but would replace the name the
// host gave.  Tcl_FinalizeThread unregisters the thread and runs the exit handler, so a thread
// that computes again after finalizing starts again.
void startTclInThread()
{
    Tcl_DeleteInterp(Tcl_CreateInterp());
    Tcl_CreateThreadExitHandler(forgetThreadStart, nullptr);
    threadStarted = true;
}

}  // namespace

void handOffEvent()
{
    if (!threadStarted) startTclInThread();
    Tcl_DoOneEvent(-1);
}
