# support.tcl -- shared set-up of the test files: loads libvq and the test extension once,
# and gives fixture and process helpers.
package require tcltest 2.5
namespace import ::tcltest::*

if {[info commands vq_image] eq ""} { load $::env(VQ_LIBRARY) Vq }
if {[info commands kel_array] eq ""} { load $::env(TESSELTEST_LIBRARY) Tesseltest }

# Fixtures and scripts of a test file go to a directory of their own inside the temporary
# directory; fixtureDone removes it (call it before cleanupTests).
set fixtureDir [file join [temporaryDirectory] [file rootname [file tail $::argv0]]]
file mkdir $fixtureDir
proc fixtureDone {} { file delete -force $::fixtureDir }

# fits NAME BITPIX DIMS PATTERN ?KEY=VALUE ...? -- writes a fixture and returns its path (see
# fitsgen.cc for the arguments).
proc fits {name bitpix dims pattern args} {
    set path [file join $::fixtureDir $name]
    exec $::env(FITSGEN) $path $bitpix $dims $pattern {*}$args
    return $path
}

# near A B TOL -- 1 when |A - B| <= TOL.
proc near {a b tol} { expr {abs($a - $b) <= $tol} }

# runScript PROGRAM SCRIPT ?PREFIX? -- writes SCRIPT to a file, runs PROGRAM on it (PREFIX, a
# list, goes in front, e.g. xvfb-run) with standard output and error to separate files, and
# returns {exitcode stdout stderr}.
proc runScript {program script {prefix {}}} {
    set file [file join $::fixtureDir script-[pid]-[incr ::runScriptCount].tcl]
    set fd [open $file w]; puts $fd $script; close $fd
    set out $file.out; set err $file.err
    set code 0
    if {[catch {exec {*}$prefix $program $file >$out 2>$err </dev/null} msg opts]} {
        set ec [dict get $opts -errorcode]
        set code [expr {[lindex $ec 0] eq "CHILDSTATUS" ? [lindex $ec 2] : $msg}]
    }
    set fd [open $out]; set o [read $fd]; close $fd
    set fd [open $err]; set e [read $fd]; close $fd
    return [list $code $o $e]
}
