# setup_bench.tcl -- the sensor's set-up (`wavefrontRad` on a new Zernike-mode sensor: arrays,
# masks, the fitter's design and its decomposition, the solver) at large pupil radii, where
# measurement_bench.tcl would take minutes.  Each radius is set RUNS times on a new sensor; the
# best and the mean time are printed.  A benchmark, not a test: it prints figures and never fails
# on them.  The machine is shared: pin it to one core (taskset -c N).
#
#   mirvexsh benchmarks/setup_bench.tcl ?LIBVQ? ?RADII? ?RUNS?
#
# LIBVQ defaults to $env(VQ_LIBRARY), RADII to {256 1024}, RUNS to 3.

lassign $argv lib radii runs
if {$lib eq ""} { set lib $env(VQ_LIBRARY) }
if {$radii eq ""} { set radii {256 1024} }
if {$runs eq ""} { set runs 3 }
load $lib Vq

puts [format "%-6s %10s %10s" R best/ms mean/ms]
foreach R $radii {
    set times {}
    for {set k 0} {$k < $runs} {incr k} {
        vq_mirvex s z
        lappend times [expr {[lindex [time {s wavefrontRad $R} 1] 0] / 1000.0}]
        rename s {}
    }
    puts [format "%-6d %10.1f %10.1f" $R [tcl::mathfunc::min {*}$times] \
              [expr {[tcl::mathop::+ {*}$times] / [llength $times]}]]
}
exit 0
