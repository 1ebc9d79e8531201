# smoke.tcl -- mirvexwish under a virtual X server: Tcl, Tk and BLT are initialised, libvq loads,
# a window with a BLT graph maps; exits 0 on success, 1 with a message otherwise.
if {[catch {
    if {[info commands ::blt::graph] eq ""} { error "BLT is not initialised" }
    load $env(VQ_LIBRARY) Vq
    if {[info commands vq_image] eq ""} { error "vq_image missing after load" }
    blt::graph .g -width 200 -height 150
    .g element create line -xdata {1 2 3} -ydata {1 4 9}
    pack .g
    update
    if {![winfo ismapped .g]} { error "the graph is not mapped" }
} msg]} {
    puts stderr "smoke: $msg"
    exit 1
}
puts "smoke ok"
exit 0
