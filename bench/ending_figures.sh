#!/usr/bin/env bash
# How the program starts and ends with a normal settings file and with a
# 200 MB one, side by side in one run (bench/ending_figures.cpp says how each
# figure is taken): start to window mapped; Esc to the window gone, to no
# stream of ours on the server, to silence at the sink and to the process's
# exit; peak RSS; and whether the other program's section survived byte for
# byte and Frequency was saved.
#
#   bench/ending_figures.sh [BUILD_DIR]      (default build/release)
#
# ENDING_RUNS (default 5) runs of each file, taken in turn; ENDING_MEGABYTES
# (default 200) the large file's size. The files go to a new folder under
# /tmp (TMPDIR), removed at the end. The program measured is
# BUILD_DIR/app/tonmesh; the bench tool comes from build/release of this tree,
# which is configured (Release, no tests) when missing and built.
#
# Needs, besides the build and test packages of tools/install-deps,
# libxtst-dev (Esc through XTest).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${ENDING_RUNS:-5}
megabytes=${ENDING_MEGABYTES:-200}
binary=$(realpath -m "$build/app/tonmesh")

missing=()
for tool in Xvfb openbox xdotool xprop pulseaudio; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
pkg-config --exists xtst || missing+=("XTest headers (libxtst-dev)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}" >&2
  exit 1
fi

if [ ! -f build/release/CMakeCache.txt ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTONMESH_BENCH=ON >/dev/null
fi
cmake --build build/release -j2 --target tonmesh ending_figures >/dev/null
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 1; }

# ending_figures checks that the folder has room for the files.
work=$(mktemp -d "${TMPDIR:-/tmp}/tonmesh-ending-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Tonmesh start and end, normal vs $megabytes MB settings file: $binary"
echo "machine: $(nproc) cores, $(uname -r); $(date -u '+%F %T UTC')"
build/release/bench/ending_figures "$binary" "$megabytes" "$runs" "$work"
