#!/bin/sh
# gtest_whole.sh -- runs a GoogleTest program whole, its cases shuffled, REPEAT times over
# (default 2), under a seed of its own that it prints first.  CTest runs each case in a process of
# its own, which hides a case that leans on what another left behind (a counter, Tcl already
# started, a file); here such a case fails.  The printed command repeats a failing order.
#   gtest_whole.sh PROGRAM [REPEAT]
prog=$1
repeat=${2:-2}
seed=$(( $(od -An -N2 -tu2 /dev/urandom) + 1 ))   # 1..65536: gtest takes 1..99999, 0 is "by the clock"
echo "$prog --gtest_shuffle --gtest_random_seed=$seed --gtest_repeat=$repeat"
exec "$prog" --gtest_shuffle --gtest_random_seed="$seed" --gtest_repeat="$repeat" --gtest_brief=1
