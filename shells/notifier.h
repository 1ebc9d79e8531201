// notifier.h -- the shells' event notifier: Tcl's notifier hooks over one poll() per wait, in
// the thread that waits.  Debian's Tcl is threaded, and its own notifier hands every wait, even
// one with a zero timeout, to a notifier thread and back; the sensor's computations hand an
// event to Tcl once per mapped row (Tcl_DoOneEvent with the flag word -1, never waiting), so
// that round trip was a large share of a measurement.
//
// What it keeps of Tcl's behaviour: waits of zero, finite and unbounded length (the timers
// themselves stay Tcl's: a wait lasts the block time Tcl_DoOneEvent hands over); file handlers
// whose readiness is queued as one Tcl event per handler at a time, newest handler first (a
// handler deleted while its event is queued is skipped, even when a new one takes its fd);
// Tcl_ThreadAlert (after a Tcl_ThreadQueueEvent from another thread, or Tcl_AsyncMark) waking a
// waiting thread through a self-pipe, written with write() alone and so safe in a signal
// handler; one state per thread; and after fork() a new wake-up pipe in the child, so that
// parent and child no longer wake each other.  A wait with no file handlers is never refused:
// it lasts until a timer is due or another thread alerts.  Readiness follows select(): a
// hang-up or error reports the handler ready for everything it asked for, so that its next read
// or write meets the end of file or the error.
#pragma once

// The environment variable that keeps Tcl's own notifier when set to anything but "" or "0";
// for comparisons and as a way back should a platform misbehave under ours.
#define MIRVEX_TCL_NOTIFIER_ENV "MIRVEX_TCL_NOTIFIER"

/*
 * mirvexNotifierInstall -- hands the shells' notifier to Tcl_SetNotifier, unless
 *     MIRVEX_TCL_NOTIFIER asks for Tcl's own.  Call it first thing in main, before Tcl_Main or
 *     Tk_Main: the interpreter's first thread takes its notifier when Tcl starts up.
 * Results: 1 when installed, 0 when Tcl's notifier stays.
 * Side effects: registers fork handlers (once); a second call changes nothing.
 */
int mirvexNotifierInstall();
