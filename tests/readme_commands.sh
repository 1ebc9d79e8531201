#!/usr/bin/env bash
# readme_commands.sh -- runs the shell commands the README shows (every line of a code block,
# indented or fenced, that starts with build/shells/mirvexsh after any VAR=value settings, joined
# with its continuation lines), as written, from the project root: build/ stands for the build
# folder under test, INTRA.fits and EXTRA.fits for a pair the pair generator makes.  Fails when
# one of them fails, when the README shows none, or when one leaves a file behind in the project
# root.
#   readme_commands.sh SOURCE_DIR BUILD_DIR
#   readme_commands.sh --list README   (only prints the commands it would run, one a line)
set -euo pipefail
fail() { echo "readme_commands: $*" >&2; exit 1; }

# The commands of the code blocks of markdown file $1: four-space-indented lines outside a fence,
# and every line inside ``` or ~~~ fences.
commands() {
    awk '/^ *(```|~~~)/ { fence = !fence; line = ""; next }
         fence || /^    / { if (fence) sub(/^ */, ""); else sub(/^    /, "")
                            if (sub(/\\$/, "")) { line = line $0; next }
                            line = line $0
                            if (line ~ /^([A-Za-z_][A-Za-z0-9_]*=[^ ]* +)*build\/shells\/mirvexsh /)
                                print line }
         { line = "" }' "$1"
}

if [ "${1-}" = --list ]; then
    commands "$2"
    exit 0
fi

src=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

commands "$src/README.md" >"$tmp/commands"
[ -s "$tmp/commands" ] || fail "the README shows no mirvexsh command"

"$build/tools/make_defocused_pair" "$tmp/intra.fits" "$tmp/extra.fits" --seed 5 \
    --zern 6=200e-9,8=150e-9,11=100e-9 >/dev/null

cd "$src"
before=$(ls -A)
while IFS= read -r command; do
    run=${command//build\//$build/}
    run=${run//INTRA.fits/$tmp/intra.fits}
    run=${run//EXTRA.fits/$tmp/extra.fits}
    echo "== $command"
    bash -c "$run" </dev/null >"$tmp/out" 2>&1 || { cat "$tmp/out"; fail "failed: $command"; }
    tail -n 3 "$tmp/out"
    [ "$(ls -A)" = "$before" ] || fail "left files in the project root: $command"
done <"$tmp/commands"
