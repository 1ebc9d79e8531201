# all.tcl -- runs every *.test file of this directory, each in a fresh mirvexsh (the shell that
# runs this file; all in this one with tcltest's -singleproc 1).  Files go to a fresh temporary
# directory, removed at the end.  The children's standard error is joined to their standard
# output, so that messages of the C++ code show in the log instead of failing the file.
#   mirvexsh all.tcl ?tcltest options?   (-file NAME.test runs one file: one CTest entry each)
# Environment: VQ_LIBRARY (libvq), TESSELTEST_LIBRARY (the test extension), FITSGEN (the
# fixture writer), MAKE_DEFOCUSED_PAIR (the defocused-image generator, for the end-to-end
# tests), MIRVEXWISH (the windowing shell, for the shell tests).  Each one not set is taken from
# the build folder of the mirvexsh running this file (build/shells/mirvexsh: build/), so
# `build/shells/mirvexsh tests/tcl/all.tcl` runs them all.

# The files test the shells' own notifier, whatever the user's environment asks of the shells: a
# setting that keeps Tcl's (MIRVEX_TCL_NOTIFIER) is dropped, and this shell, which runs the files
# itself under -singleproc 1, starts again without it.
if {[info exists env(MIRVEX_TCL_NOTIFIER)]} {
    unset env(MIRVEX_TCL_NOTIFIER)
    exit [catch {exec [info nameofexecutable] [info script] {*}$argv <@ stdin >@ stdout 2>@ stderr}]
}

# The paths go into env before tcltest loads: it saves env then, and puts it back at the end of
# each test file, which under -singleproc 1 runs in this interpreter.
set build [file dirname [file dirname [file normalize [info nameofexecutable]]]]
set missing {}
foreach {name path} {
    VQ_LIBRARY          sensor/libvq.so
    TESSELTEST_LIBRARY  tests/tcl/libtesseltest.so
    FITSGEN             tests/tcl/fitsgen
    MAKE_DEFOCUSED_PAIR tools/make_defocused_pair
    MIRVEXWISH          shells/mirvexwish
} {
    if {![info exists env($name)]} { set env($name) [file join $build $path] }
    if {![file exists $env($name)]} { lappend missing "$name: $env($name)" }
}
# A build of a few targets only (./scripts/run-example builds three) lacks the test helpers:
# say so, instead of failing every file on its first line.
if {[llength $missing]} {
    puts stderr "all.tcl: no test run, missing:\n    [join $missing "\n    "]"
    puts stderr "build every target first: cmake --build $build"
    exit 1
}

package require tcltest 2.5
namespace import ::tcltest::*

set tmp [exec mktemp -d]
set wrapper [file join $tmp mirvexsh-2to1]
set fd [open $wrapper w]
puts $fd "#!/bin/sh\nexec \"[info nameofexecutable]\" \"\$@\" 2>&1"
close $fd
file attributes $wrapper -permissions 0755

configure -testdir [file dirname [file normalize [info script]]] -tmpdir $tmp {*}$argv
interpreter $wrapper
set failed [runAllTests]
file delete -force $tmp
exit $failed
