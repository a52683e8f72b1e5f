#!/bin/sh
# Compiler launcher of the benchmarks' compile check (PAINTBOT_BENCH_CHECK): runs the compile
# command front end only (-fsyntax-only: parsing, templates, warnings; no code) and leaves an
# empty object where the command names one, so that the build sees the step done.
out=""
prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only || exit
[ -z "$out" ] || : >"$out"
