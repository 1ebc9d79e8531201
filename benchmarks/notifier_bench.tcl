# notifier_bench.tcl -- the cost of one pass through the event loop of the shell that runs it:
# `update` with nothing to do, the same with one pipe watched, and a chain of idle callbacks
# run by vwait, one Tcl_DoOneEvent call each (the kind of call the sensor's computations make
# once per row).  Run it in mirvexsh, and in mirvexwish under xvfb-run (there `update` also
# waits for the X server's reply to XSync), once as is and once with MIRVEX_TCL_NOTIFIER=1
# (Tcl's own notifier).  A benchmark, not a test: it prints figures and never fails on them.
#
#   mirvexsh benchmarks/notifier_bench.tcl ?COUNT?          (COUNT defaults to 20000)
#   taskset -c 2 xvfb-run -a mirvexwish benchmarks/notifier_bench.tcl

lassign $argv count
if {$count eq ""} { set count 20000 }

# Tcl's own notifier in a threaded Tcl waits through a thread of its own, ours never does.
after 1 {set ::ready 1}
vwait ::ready
set threads [llength [glob -nocomplain /proc/[pid]/task/*]]
set which [expr {[info exists env(MIRVEX_TCL_NOTIFIER)] && $env(MIRVEX_TCL_NOTIFIER) ni {"" 0}
                 ? "Tcl's" : "shell's"}]

proc us {script count} { lindex [uplevel 1 [list time $script $count]] 0 }

set bare [us update $count]

lassign [chan pipe] r w
fileevent $r readable [list gets $r]
set piped [us update $count]
close $r; close $w

proc step {} {
    if {[incr ::left -1] > 0} { after idle step } else { set ::chainDone 1 }
}
set ::left $count
set t0 [clock microseconds]
after idle step
vwait ::chainDone
set chain [expr {double([clock microseconds] - $t0) / $count}]

puts [format "%-10s %-8s notifier, %d thread(s): update %.3f us, update with a pipe %.3f us, one idle hand-off %.3f us" \
          [file tail [info nameofexecutable]] $which $threads $bare $piped $chain]
exit 0
