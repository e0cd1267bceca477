#!/usr/bin/env bash
# The program's figures in one run (bench/figures.cpp says which, and how
# each is taken), on the tests' own private desktop and sound servers.
#
#   bench/figures.sh [--causes | --sound] [BUILD_DIR]    (default build/release)
#
# The program measured is BUILD_DIR/app/tonmesh, so pointing at another
# build shows a before/after. The bench tools come from build/release of this
# tree, which is configured (Release, with the bench) and built when needed.
# FIGURES_SECONDS, FIGURES_BUSY_SECONDS, FIGURES_CAUSE_ROUNDS and
# SINK_PROBE_LOOPS reach the driver.
#
# Needs, besides the build and test packages of tools/install-deps:
#   alsa-utils (speaker-test), libasound2-plugins (ALSA's pulse device),
#   libxtst-dev (clicks and keys through XTest), pipewire pipewire-pulse
#   wireplumber (the PipeWire rows).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=()
case "${1:-}" in
  --causes | --sound) mode=("$1"); shift ;;
esac
binary=$(realpath -m "${1:-build/release}/app/tonmesh")

missing=()
for tool in Xvfb openbox xdotool xprop pulseaudio pactl speaker-test pipewire pipewire-pulse wireplumber; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1 || missing+=("ALSA pulse plugin")
pkg-config --exists xtst || missing+=("XTest headers")
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}" >&2
  echo "install: apt-get install alsa-utils libasound2-plugins libxtst-dev pipewire pipewire-pulse wireplumber" >&2
  exit 1
fi

if [ ! -f build/release/CMakeCache.txt ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTONMESH_BENCH=ON >/dev/null
fi
cmake -S . -B build/release -DTONMESH_BENCH=ON >/dev/null
cmake --build build/release -j2 --target tonmesh figures >/dev/null
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 1; }
exec build/release/bench/figures "${mode[@]}" "$binary"
