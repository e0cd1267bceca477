#!/usr/bin/env bash
# Figures of the real program on a private display and sound server: the
# whole process's CPU share of one core over 10 s while a tone sounds and
# nothing changes, and the same in Standby; the time from process start to
# the window being mapped (10 starts) and the peak resident memory.
#   bench/program_figures.sh [path/to/tonmesh]   (default: a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/release/app/tonmesh}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target tonmesh startup_figures timer_floor >/dev/null

work=$(mktemp -d /tmp/tonmesh-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER=unix:$work/native
pulseaudio -n --daemonize=no --exit-idle-time=-1 --enable-memfd=no --use-pid-file=no \
  -L "module-null-sink sink_name=tone rate=44100 channels=2 format=s16le" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$work/native" >/dev/null 2>&1 &
pids+=($!)
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && [ -S "$work/native" ] && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
share_over_10s() {
  local before after
  before=$(cpu_ticks "$1")
  sleep 10
  after=$(cpu_ticks "$1")
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f %%", 100 * t / hz / 10 }'
}
window_of() {
  for _ in $(seq 100); do
    local w
    w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | tail -1 || true)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.05
  done
}

"$binary" >/dev/null 2>&1 &
app=$!
pids+=($app)
win=$(window_of $app)
sleep 1
echo "CPU share of one core over 10 s in Standby: $(share_over_10s $app)"
xdotool windowactivate --sync "$win" key alt+o
sleep 1
echo "CPU share of one core over 10 s while a tone sounds: $(share_over_10s $app)"

kill $app 2>/dev/null || true
build/release/bench/timer_floor
build/release/bench/startup_figures "$binary" 10
