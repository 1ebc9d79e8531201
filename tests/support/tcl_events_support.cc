// tcl_events_support.cc -- see tcl_events_support.h.
#include "support/tcl_events_support.h"

#include <tcl.h>

namespace {

// Shared by every TclEventCounter, so only one counter's events are meaningful at a time.
int servicedCount = 0;

int countEvent(Tcl_Event*, int)
{
    servicedCount++;
    return 1;   // handled: Tcl frees the event
}

// Counter events are recognised by their handler pointer.
int isCounterEvent(Tcl_Event* ev, ClientData) { return ev->proc == countEvent; }

}  // namespace

TclEventCounter::TclEventCounter(int queued) : queued_(queued)
{
    // Events left queued by an earlier counter are dropped, and the count is reset, before the new
    // batch is queued.
    Tcl_DeleteEvents(isCounterEvent, nullptr);
    servicedCount = 0;
    for (int i = 0; i < queued; i++) {
        Tcl_Event* ev = reinterpret_cast<Tcl_Event*>(Tcl_Alloc(sizeof(Tcl_Event)));
        ev->proc = countEvent;
        ev->nextPtr = nullptr;
        Tcl_QueueEvent(ev, TCL_QUEUE_TAIL);
    }
}

// Events still unserviced are removed, so they cannot run later against another counter's count.
TclEventCounter::~TclEventCounter() { Tcl_DeleteEvents(isCounterEvent, nullptr); }

int TclEventCounter::serviced() const { return servicedCount; }
