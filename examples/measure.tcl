# measure.tcl -- one curvature wavefront measurement: two defocused pupil images in, Zernike
# coefficients out.  Run it through the plain shell:
#
#   mirvexsh examples/measure.tcl ?-option value ...? INTRA.fits EXTRA.fits
#
# INTRA.fits is the intra-focal image, (FOCUS - encoderZero) * encoderScale < 0: it goes into the
# sensor's slot 1.  EXTRA.fits, the extra-focal one, goes into slot 2 and is marked mirrored
# (invertImage 1): beyond focus the pupil image is point-reflected.  Both images need the header
# keyword "FOCUS".
#
# Options (defaults in brackets; lengths in metres):
#   -lib PATH        libvq [$env(VQ_LIBRARY)]
#   -mode M          z: corrections as Zernike coefficients; w: as a wavefront map (the
#                    raw-wavefront mode, which writes its dump files into the working
#                    directory) [z]
#   -radius R        pupil radius on the sensor's grid, pixels (wavefrontRad) [40]
#   -diam D          telescope diameter (telescopeDiam) [1]
#   -fratio N        focal ratio of the beam (fRatio) [5]
#   -obscuration E   central obscuration, fraction of the radius (obscurationRatio) [0]
#   -pixel P         detector pixel size (pixelSize) [2e-5]
#   -zero Z          focus encoder reading at focus (encoderZero) [0]
#   -scale S         metres per focus encoder unit (encoderScale) [1e-5]
#   -gain G          feedback gain (feedbackGain) [0.5]
#   -last J          last Noll term fed back into the corrections (lastCorrectedZern) [11]
#   -iterations K    at most K measurements [20]
#   -settle T        stop once no total coefficient of terms 2..J moved more than T metres in
#                    one measurement; 0 runs all K [1e-10]
#   -terms J         print Noll terms 2..J [11]
#   -out DIR         write the maps of the first and the last measurement as FITS files:
#                    DIR/wavefront-first.fits, DIR/signal-first.fits (no corrections applied yet:
#                    the whole wavefront as one measurement sees it), DIR/wavefront.fits and
#                    DIR/signal.fits (the last residual); wavefronts in metres []
#
# Printed: per measurement the fitted (residual), corrected and total coefficients of terms
# 2..J in nanometres of optical path; at the end the sensor's own text of all 25 total
# coefficients in metres.  Coefficients multiply the Noll-normalised terms (Z4 = sqrt(3) (2r^2 - 1),
# Z6 = sqrt(6) r^2 cos 2t, ...), x along image rows, t = atan2(column, row).
#
# Sourced by another script (the end-to-end tests do that), the file only defines the namespace
# measure: measure::setup, measure::findPupil, measure::centerNear, measure::step,
# measure::writeMaps, measure::coefficients.

namespace eval measure {
    variable defaults {
        -lib {} -mode z -radius 40 -diam 1 -fratio 5 -obscuration 0 -pixel 2e-5 -zero 0 -scale 1e-5
        -gain 0.5 -last 11 -iterations 20 -settle 1e-10 -terms 11 -out {}
    }
}

# measure::setup SENSOR INTRA EXTRA CONFIG -- loads libvq when needed, reads both images, finds
# their pupils, creates and configures the sensor SENSOR and attaches the images (the sensor owns
# them from then on: deleting it deletes them).  CONFIG is a dict of the options above.
# Returns a list {row column radius} per image, as `center` found them.
proc measure::setup {sensor intra extra config} {
    variable defaults
    set c [dict merge $defaults $config]
    if {[info commands vq_mirvex] eq ""} {
        set lib [dict get $c -lib]
        if {$lib eq "" && [info exists ::env(VQ_LIBRARY)]} { set lib $::env(VQ_LIBRARY) }
        if {$lib eq ""} { error "measure: no libvq: give -lib PATH or set VQ_LIBRARY" }
        load $lib Vq
    }
    vq_image $sensor:intra file $intra
    vq_image $sensor:extra file $extra
    foreach img [list $sensor:intra $sensor:extra] path [list $intra $extra] sign {-1 1} {
        set l [expr {([$img defocus] - [dict get $c -zero]) * [dict get $c -scale]}]
        if {$l * $sign <= 0} {
            rename $sensor:intra {}
            rename $sensor:extra {}
            error "measure: $path is not [expr {$sign < 0 ? "intra" : "extra"}]-focal:\
                   (FOCUS - zero) * scale = $l"
        }
    }

    # The radius the focus position gives, |F - zero| |scale| / (2 pixel fratio), less the
    # obscured part.
    set found {}
    foreach img [list $sensor:intra $sensor:extra] {
        set l [expr {([$img defocus] - [dict get $c -zero]) * [dict get $c -scale]}]
        set r [expr {abs($l) / (2.0 * [dict get $c -pixel] * [dict get $c -fratio])}]
        set e [dict get $c -obscuration]
        lappend found [findPupil $img [expr {$r * sqrt(1.0 - $e * $e)}]]
    }
    # The sensor maps pupil-grid point p (radius R) to the image at centre + (p - d) it for a
    # plain image and centre - (p - d) it for a mirrored one, d being the displacement the
    # corrected wavefront causes and it the image pixels per grid pixel.  Before focus the pupil
    # lands upright at rho |l| / f; beyond focus at -rho l / f, point-reflected: so the
    # extra-focal image, slot 2, is the mirrored one.  (The signal, image 1 minus image 2 over
    # their sum, has the sign the integration expects only with the intra-focal image in slot 1.)
    $sensor:extra invertImage 1

    vq_mirvex $sensor [dict get $c -mode]
    $sensor wavefrontRad [dict get $c -radius]
    $sensor telescopeDiam [dict get $c -diam]
    $sensor fRatio [dict get $c -fratio]
    $sensor pixelSize [dict get $c -pixel]
    $sensor encoderZero [dict get $c -zero]
    $sensor encoderScale [dict get $c -scale]
    $sensor feedbackGain [dict get $c -gain]
    $sensor lastCorrectedZern [dict get $c -last]
    # A new obscuration re-creates the basis and the fitter; the signal mask and the solver
    # follow it only through the default mask radii and a new mask.
    if {[dict get $c -obscuration] != [$sensor obscurationRatio]} {
        $sensor obscurationRatio [dict get $c -obscuration]
        $sensor maskRad
        $sensor generateMask
    }
    $sensor setVqImage 1 $sensor:intra
    $sensor setVqImage 2 $sensor:extra
    $sensor propagateConfig
    return $found
}

# measure::findPupil IMG EXPECTED -- the pupil of image IMG as {row column radius}, EXPECTED being
# the radius its focus position gives (pixels).  The centre search finds the threshold between
# background and pupil by itself (`center s`) and takes the centroid of everything above it.
# When that fails, or finds a radius more than 25% from EXPECTED (a faint or noisy image), the
# threshold is taken from a radius instead (measure::centerNear).
proc measure::findPupil {img expected} {
    if {[catch {$img center s} text] || abs([lindex $text 5] / $expected - 1.0) > 0.25} {
        set text [centerNear $img $expected]
    }
    list [lindex $text 1] [lindex $text 3] [lindex $text 5]
}

# measure::centerNear IMG EXPECTED -- `center R` for a pupil of about EXPECTED pixels: the
# threshold above which the R pi R brightest pixels lie.  The smaller R, the more the centroid
# leans towards the bright parts of a non-uniform pupil (coma moves it by pixels), so R starts at
# EXPECTED.  But with R above the pupil's own radius, which aberrations make a few per cent
# smaller or larger, those pixels reach into the background; on a clean image the threshold then
# falls into the background's noise and the search takes the whole frame.  So while the radius
# found exceeds R by more than 10%, R steps down by 5% of EXPECTED, to 0.8 EXPECTED at most.
proc measure::centerNear {img expected} {
    foreach share {1.0 0.95 0.9 0.85 0.8} {
        set R [expr {$share * $expected}]
        set text [$img center $R]
        if {[lindex $text 5] <= 1.1 * $R} break
    }
    return $text
}

# measure::coefficients TEXT -- the sensor's coefficient text as a list of doubles, term 1 first.
proc measure::coefficients {text} {
    set out {}
    foreach v $text { lappend out [expr {double($v)}] }
    return $out
}

# measure::step SENSOR -- one measurement: signal, integration, fit.  Returns a dict with the
# coefficient lists (metres, term 1 first) fitted, corrected and total, and the signal's mean
# squares inside and outside the signal region (signalRms).
proc measure::step {sensor} {
    $sensor computeSignal
    $sensor solvePoisson
    $sensor zernikeFit
    dict create \
        fitted [coefficients [$sensor getZernikeResidual]] \
        corrected [coefficients [$sensor getZernikeCorrected]] \
        total [coefficients [$sensor getZernike]] \
        signalRms [$sensor signalRms]
}

# measure::writeMaps SENSOR DIR ?SUFFIX? -- the sensor's last wavefront (metres) and signal as
# DIR/wavefrontSUFFIX.fits and DIR/signalSUFFIX.fits.
proc measure::writeMaps {sensor dir {suffix {}}} {
    file mkdir $dir
    $sensor:wavefront writeFits [file join $dir wavefront$suffix.fits]
    $sensor:signal writeFits [file join $dir signal$suffix.fits]
}

proc measure::row {label iter values terms} {
    set line [format "%4s %-9s" $iter $label]
    foreach v [lrange $values 1 [expr {$terms - 1}]] { append line [format " %8.2f" [expr {$v * 1e9}]] }
    puts $line
}

proc measure::main {argv} {
    variable defaults
    set config {}
    while {[string match -* [lindex $argv 0]]} {
        set opt [lindex $argv 0]
        if {![dict exists $defaults $opt] || [llength $argv] < 2} {
            error "measure: unknown option or missing value: $opt"
        }
        dict set config $opt [lindex $argv 1]
        set argv [lrange $argv 2 end]
    }
    if {[llength $argv] != 2} {
        error "usage: mirvexsh measure.tcl ?-option value ...? INTRA.fits EXTRA.fits"
    }
    set c [dict merge $defaults $config]
    lassign $argv intra extra
    set terms [dict get $c -terms]
    set last [dict get $c -last]

    set found [setup vq $intra $extra $c]
    foreach which {intra extra} path [list $intra $extra] f $found {
        puts [format "%s %s: FOCUS %s, pupil centre %.2f %.2f, radius %.2f pixels" \
                  $which [file tail $path] [vq:$which defocus] {*}$f]
    }
    puts "coefficients in nm of optical path on Noll-normalised terms"
    set head [format "%4s %-9s" iter {}]
    for {set j 2} {$j <= $terms} {incr j} { append head [format " %8s" Z$j] }
    puts $head

    set previous {}
    for {set k 1} {$k <= [dict get $c -iterations]} {incr k} {
        set r [step vq]
        if {$k == 1 && [dict get $c -out] ne ""} { writeMaps vq [dict get $c -out] -first }
        foreach kind {fitted corrected total} { row $kind $k [dict get $r $kind] $terms }
        set total [dict get $r total]
        if {$previous ne "" && [dict get $c -settle] > 0} {
            set moved 0.0
            foreach a [lrange $total 1 [expr {$last - 1}]] b [lrange $previous 1 [expr {$last - 1}]] {
                set moved [expr {max($moved, abs($a - $b))}]
            }
            if {$moved <= [dict get $c -settle]} {
                puts "settled after $k measurements"
                break
            }
        }
        set previous $total
    }
    puts "total (m): [vq getZernike]"
    if {[dict get $c -out] ne ""} {
        writeMaps vq [dict get $c -out]
        puts "wrote wavefront.fits, signal.fits, wavefront-first.fits and signal-first.fits\
              to [dict get $c -out]"
    }
    rename vq {}
}

if {[info exists ::argv0] && [file normalize $::argv0] eq [file normalize [info script]]} {
    if {[catch {measure::main $::argv} msg]} {
        puts stderr $msg
        exit 1
    }
    exit 0
}
