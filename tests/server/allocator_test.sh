#!/bin/bash
# Checks that each PROGRAM allocates through ALLOCATOR: the library of that
# name (libjemalloc, libasan, libtsan) comes before the C library in the
# order in which the dynamic loader searches the program's libraries for a
# symbol, so that its malloc is the one the program calls, and so do the
# libraries the program loads later (the Java VM, the plug-ins). The loader
# prints that order without running the program (LD_TRACE_LOADED_OBJECTS,
# as ldd asks it).
# Usage: allocator_test.sh ALLOCATOR PROGRAM...
set -eu
allocator=$1
shift
failed=0
for program in "$@"; do
  first=$(LD_TRACE_LOADED_OBJECTS=1 "$program" | awk '{ print $1 }' |
    grep -m 1 -E '^lib(jemalloc|asan|tsan|c)\.so' || true)
  if [[ "$first" != "lib$allocator.so"* ]]; then
    echo "$program allocates through ${first:-no known allocator}, not lib$allocator" >&2
    failed=1
  fi
done
exit $failed
