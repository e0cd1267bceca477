#!/usr/bin/env bash
# Runs a program under valgrind's memcheck with the project's options and
# suppressions (tests/valgrind.supp):
#   memcheck.sh [--VALGRIND-OPTION...] PROGRAM [ARGUMENT...]
# The status is the program's own, or 99 when memcheck found an error: an
# invalid read, write or free, a use of uninitialised memory, or a definite
# leak. Without valgrind it says so and ends with the status CTest reads as
# skipped (77).
set -euo pipefail
if ! command -v valgrind >/dev/null; then
  echo "needs valgrind on PATH"
  exit 77
fi
options=()
while [ $# -gt 0 ] && [ "${1#--}" != "$1" ]; do
  options+=("$1")
  shift
done
# The program runs many times slower under memcheck: the test kit's waits
# (tests/support/deadline.h) grow by this factor, unless the caller set one.
export TONMESH_WAIT_SCALE="${TONMESH_WAIT_SCALE:-20}"
# Origins are tracked so that an uninitialised value seen on a CI machine says
# where it came from; a forked child that execs is not ours to check.
exec valgrind --tool=memcheck --error-exitcode=99 \
  --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --track-origins=yes --num-callers=40 --child-silent-after-fork=yes \
  --suppressions="$(dirname "$(readlink -f "$0")")/../valgrind.supp" \
  ${options[@]+"${options[@]}"} "$@"
