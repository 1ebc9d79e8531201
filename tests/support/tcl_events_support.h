// tcl_events_support.h -- counts the events that library code hands to Tcl.
// A TclEventCounter queues `queued` Tcl events that count themselves when serviced; each
// Tcl_DoOneEvent(-1) made while some are left services exactly one, so serviced() is the number
// of hand-offs since construction.  The destructor removes the events still queued.
#pragma once

class TclEventCounter {
public:
    explicit TclEventCounter(int queued = 20000);
    ~TclEventCounter();
    TclEventCounter(const TclEventCounter&) = delete;
    TclEventCounter& operator=(const TclEventCounter&) = delete;

    int serviced() const;
    int queued() const { return queued_; }

private:
    int queued_;
};
