#!/usr/bin/env bash
# installed_example.sh -- installs the build into a temporary prefix and runs the main job from
# there: the installed pair generator makes two defocused images of a known wavefront, and
# examples/measure.tcl measures them through the installed mirvexsh and libvq.  Also checks that
# the installed programs load the installed libraries (not the build tree's) and that the
# installed public headers compile on their own.
#   installed_example.sh BUILD_DIR SOURCE_DIR CXX LIBDIR BINDIR INCLUDEDIR TCL_INCLUDE
set -euo pipefail
build=$1 src=$2 cxx=$3 libdir=$4 bindir=$5 includedir=$6 tclinc=$7
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "installed_example: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"
lib=$prefix/$libdir bin=$prefix/$bindir inc=$prefix/$includedir/mirvex
for f in "$lib"/lib{kel++,matrix++,fft,tessel,vq}.so "$bin"/{mirvexsh,mirvexwish,make_defocused_pair} \
         "$inc"/kel.h "$inc"/vectors/VectorT.h "$inc"/methods/Mask.h "$inc"/images/ImageGray.h \
         "$inc"/fft/fft.h "$inc"/tessel/KelArray.h "$inc"/matrix/matrix.h; do
    [ -e "$f" ] || fail "not installed: ${f#"$prefix"/}"
done

# Every library of the project that an installed program needs comes from the prefix.
for prog in "$bin"/{mirvexsh,mirvexwish,make_defocused_pair}; do
    env -u LD_LIBRARY_PATH ldd "$prog" | awk '/lib(kel\+\+|matrix\+\+|fft|tessel)\.so/ { print $1, $3 }' >"$tmp/ldd"
    grep -q . "$tmp/ldd" || fail "$(basename "$prog") links none of the project's libraries"
    while read -r name found; do
        [ "$found" != not ] || fail "$(basename "$prog") does not find $name"
        [ "$(readlink -f "$(dirname "$found")")" = "$(readlink -f "$lib")" ] ||
            fail "$(basename "$prog") loads $found, not the installed $name"
    done <"$tmp/ldd"
done

printf '%s\n' '#include "kel.h"' '#include "fft/fft.h"' '#include "matrix.h"' >"$tmp/headers.cc"
for h in "$inc"/tessel/*.h; do echo "#include \"tessel/$(basename "$h")\"" >>"$tmp/headers.cc"; done
"$cxx" -std=c++17 -fsyntax-only -I"$inc" -I"$inc/matrix" -I"$tclinc" "$tmp/headers.cc" ||
    fail "the installed headers do not compile"

# The instrument and wavefront of scripts/run-example: Z6 200 nm, Z8 150 nm, Z11 100 nm.
cd "$tmp"
env -u LD_LIBRARY_PATH "$bin/make_defocused_pair" intra.fits extra.fits \
    --diam 1 --fratio 5 --pixel 2e-5 --zero 0 --scale 1e-5 --obscuration 0 \
    --focus1 -800 --focus2 800 --size 128 --center1 63.2,66.7 --center2 65.6,62.9 \
    --level 10000 --background 100 --noise 1 --seed 7 --zern 6=200e-9,8=150e-9,11=100e-9 >/dev/null
env -u LD_LIBRARY_PATH -u VQ_LIBRARY "$bin/mirvexsh" "$src/examples/measure.tcl" -lib "$lib/libvq.so" \
    -diam 1 -fratio 5 -pixel 2e-5 -zero 0 -scale 1e-5 -obscuration 0 -radius 40 -gain 0.5 \
    -last 11 -iterations 20 intra.fits extra.fits >measure.log || { cat measure.log; fail "measure.tcl failed"; }
# Columns of a "total" line: iteration, the word, Z2 .. Z11; Z6, Z8, Z11 are fields 7, 9, 12.
awk '$2 == "total" { last = $0 } END {
        split(last, f)
        if (f[7] < 190 || f[7] > 210 || f[9] < 140 || f[9] > 160 || f[12] < 90 || f[12] > 110) exit 1
     }' measure.log || { cat measure.log; fail "the injected terms were not measured"; }
echo "installed_example: installed under a prefix, example measured Z6, Z8, Z11 as injected"
