#!/usr/bin/env bash
# readme_commands.sh -- runs the shell commands the README shows (every indented line that starts
# with build/shells/mirvexsh, joined with its continuation lines), as written, from the project
# root: build/ stands for the build folder under test, INTRA.fits and EXTRA.fits for a pair the
# pair generator makes.  Fails when one of them fails, when the README shows none, or when one
# leaves a file behind in the project root.
#   readme_commands.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "readme_commands: $*" >&2; exit 1; }

awk '/^    / { sub(/^    /, "")
                if (sub(/\\$/, "")) { line = line $0; next }
                line = line $0
                if (line ~ /^build\/shells\/mirvexsh /) print line }
     { line = "" }' "$src/README.md" >"$tmp/commands"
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
