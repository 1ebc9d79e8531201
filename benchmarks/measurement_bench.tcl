# measurement_bench.tcl -- times one curvature measurement through the sensor's subcommands, at
# pupil radii 50 and 64 on the sensor's grid with the default three sub-samples per pixel, in
# the Zernike mode (z) and the raw-wavefront mode (w): the set-up (`wavefrontRad` on a new
# sensor: arrays, fitter, masks, solver), then `computeSignal`, `solvePoisson` and `zernikeFit`
# each, and their sum, one measurement.  The raw mode's fit is made when the coefficients are
# asked for, so its column `getZernike` times the three coefficient texts a loop reads
# (residual, corrected, total) and its measurement includes them; its `computeSignal` includes
# the smoothing and the dump files, written into the temporary directory.
# A benchmark, not a test: it prints figures and never fails on them.
#
#   mirvexsh benchmarks/measurement_bench.tcl ?LIBVQ? ?GENERATOR? ?RADII?
#
# LIBVQ defaults to $env(VQ_LIBRARY), GENERATOR (the pair generator tools/make_defocused_pair) to
# $env(MAKE_DEFOCUSED_PAIR); RADII to {50 64}.  The images (the instrument of scripts/run-example:
# a 1 m telescope at f/5, 20 um pixels, defocused pupils of radius 40 pixels; 200 nm astigmatism,
# 150 nm coma, 100 nm spherical) go to a temporary directory, removed at the end.
# The measurements are timed after five warm-up measurements, so that the corrected wavefront
# through which the images are mapped holds terms 1..11 (the raw mode: a corrected wavefront
# map), as in a running loop.  The last column counts the events one measurement hands to Tcl
# (Tcl_DoOneEvent calls), in an untimed run; it divides the difference between two notifiers
# (MIRVEX_TCL_NOTIFIER, see notifier_bench.tcl) into a cost per call.

lassign $argv lib generator radii
if {$lib eq ""} { set lib $env(VQ_LIBRARY) }
if {$generator eq ""} { set generator $env(MAKE_DEFOCUSED_PAIR) }
if {$radii eq ""} { set radii {50 64} }
# Both may be relative to where the shell started, and the run changes folder below.
set lib [file normalize $lib]
set generator [file normalize $generator]
load $lib Vq

set dir [exec mktemp -d]
cd $dir
set instrument {--diam 1 --fratio 5 --pixel 2e-5 --zero 0 --scale 1e-5 --focus1 -800 --focus2 800}
exec $generator $dir/intra.fits $dir/extra.fits {*}$instrument --zern 6=200e-9,8=150e-9,11=100e-9 --seed 3

# ms SCRIPT COUNT -- mean milliseconds per run of SCRIPT in the caller's frame.
proc ms {script count} {
    set us [lindex [uplevel 1 [list time $script $count]] 0]
    return [expr {$us / 1000.0}]
}

proc sensor {name R mode} {
    vq_mirvex $name $mode
    $name wavefrontRad $R
    foreach {word value} {telescopeDiam 1 fRatio 5 pixelSize 2e-5 encoderZero 0 encoderScale 1e-5
                          feedbackGain 0.5 lastCorrectedZern 11} { $name $word $value }
}

# handOffs SCRIPT -- the number of Tcl_DoOneEvent calls SCRIPT makes when nothing else is
# pending: an idle callback that registers itself again runs once per call.
proc handOffs {script} {
    set ::handOffs 0
    proc tick {} { incr ::handOffs; after idle tick }
    after idle tick
    uplevel 1 $script
    after cancel tick
    return $::handOffs
}

puts [format "%-4s %-6s %10s %14s %13s %11s %11s %12s %9s" mode R setup/ms computeSignal solvePoisson \
          zernikeFit getZernike measurement hand-offs]
foreach mode {z w} {
    foreach R $radii {
        # Set-up: a new sensor each time, the radius set once.
        set setup 0.0
        set n 5
        for {set k 0} {$k < $n} {incr k} {
            vq_mirvex b $mode
            set setup [expr {$setup + [ms {b wavefrontRad $R} 1]}]
            rename b {}
        }
        set setup [expr {$setup / $n}]

        sensor s $R $mode
        foreach {slot which} {1 intra 2 extra} {
            vq_image s:$which file $dir/$which.fits
            s:$which center s
            s setVqImage $slot s:$which
        }
        s:extra invertImage 1
        for {set k 0} {$k < 5} {incr k} { s computeSignal; s solvePoisson; s zernikeFit }
        # computeSignal feeds the last fit back each time it runs: with the gain at 0 the timed
        # repetitions map through the same corrected wavefront, terms 1..11 all nonzero.
        s feedbackGain 0

        set count 20
        set signal [ms {s computeSignal} $count]
        set solve [ms {s solvePoisson} $count]
        set fit [ms {s zernikeFit} $count]
        set read 0.0
        if {$mode eq "w"} {
            set read [ms {s getZernikeResidual; s getZernikeCorrected; s getZernike} $count]
        }
        set calls [handOffs {s computeSignal; s solvePoisson; s zernikeFit}]
        puts [format "%-4s %-6d %10.1f %14.2f %13.2f %11.2f %11.2f %12.2f %9d" $mode $R $setup $signal $solve \
                  $fit $read [expr {$signal + $solve + $fit + $read}] $calls]
        rename s {}
    }
}
cd /
file delete -force $dir
exit 0
