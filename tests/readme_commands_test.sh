#!/usr/bin/env bash
# readme_commands_test.sh -- which lines readme_commands.sh takes for commands: those of indented
# and of fenced code blocks (``` with or without a language, ~~~), continuation lines joined,
# settings of variables in front allowed; not prose, nor lines of a code block that are not
# mirvexsh commands.
#   readme_commands_test.sh SOURCE_DIR
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/README.md" <<'MD'
Prose that names build/shells/mirvexsh in passing,
build/shells/mirvexsh prose.tcl at the start of a prose line.

    build/shells/mirvexsh indented.tcl a \
        b

```sh
build/shells/mirvexsh fenced.tcl
  build/shells/mirvexsh fenced-indented.tcl \
      c
```

```
iter   Z2   Z3
build/shells/mirvexsh plain-fence.tcl
```

~~~
build/shells/mirvexsh tilde.tcl
FOO=1 BAR= build/shells/mirvexsh with-settings.tcl
FOO=1 other/program
~~~

    cmake --build build
MD

cat >"$tmp/want" <<'EOF2'
build/shells/mirvexsh indented.tcl a b
build/shells/mirvexsh fenced.tcl
build/shells/mirvexsh fenced-indented.tcl c
build/shells/mirvexsh plain-fence.tcl
build/shells/mirvexsh tilde.tcl
FOO=1 BAR= build/shells/mirvexsh with-settings.tcl
EOF2

# Blanks within a command are the shell's business: squeezed before comparing.
"$1/tests/readme_commands.sh" --list "$tmp/README.md" | tr -s ' ' >"$tmp/got"
diff -u "$tmp/want" "$tmp/got"
