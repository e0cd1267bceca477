#!/usr/bin/env bash
# The program's figures in one run, each against an anchor measured in the
# same run on the same private display and sound servers:
#   - wake-ups (voluntary + involuntary context switches) and CPU per thread
#     in Standby after a plain start, in Standby after a tone was switched
#     off, and while a steady 1000 Hz tone sounds; against a bare Qt 6 window
#     and `speaker-test -D pulse -t sine -f 1000`, with the sound server's
#     share over the same windows;
#   - click on +100/-100 to the first frame of the new loop at the sink, and
#     click on ON to the fade-out and to silence, on PulseAudio and on
#     PipeWire, placed in time by a recorder with a long (1000 ms) and with a
#     short (10 ms) block;
#   - breaks in the recorded loop and server-side underruns in 60 s with both
#     cores busy;
#   - start to window mapped (median of 10) and peak resident memory, against
#     the bare Qt window.
#
#   bench/figures.sh [--causes | --sound] [BUILD_DIR]    (default build/release)
#
# --sound measures only the sound: the steady tone against speaker-test and
# the clicks to the sink on both servers (a quick before/after while tuning
# the stream).
#
# --causes adds where the start-up time and memory go: the bare window with
# one of the program's costs added at a time, and the program with one of them
# taken away (folders hidden in a private mount namespace; needs root), each
# started in turn, round after round, so the machine's load falls on all alike.
#
# The program measured is BUILD_DIR/app/tonmesh, so pointing at another
# build shows a before/after. The bench tools come from build/release of this
# tree, which is configured and built (Release, no tests) when needed.
#
# Needs, besides the build and test packages of tools/install-deps:
#   alsa-utils (speaker-test), libasound2-plugins (ALSA's pulse device),
#   libxtst-dev (sink_probe clicks through XTest), pipewire pipewire-pulse
#   wireplumber dbus (the PipeWire rows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
causes=0 sound_only=0
case "${1:-}" in
  --causes) causes=1; shift ;;
  --sound) sound_only=1; shift ;;
esac
whole() { [ $sound_only = 0 ]; }
build=${1:-build/release}
tools=$root/build/release/bench
binary=$(realpath -m "$build/app/tonmesh")
seconds=${FIGURES_SECONDS:-10}  # each CPU and wake-up window
busy_seconds=${FIGURES_BUSY_SECONDS:-60}

missing=()
for tool in Xvfb openbox xdotool xwininfo xdpyinfo pulseaudio pactl speaker-test pipewire pipewire-pulse wireplumber \
  dbus-daemon; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -e /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so ] || \
  ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1 || missing+=("ALSA pulse plugin")
pkg-config --exists xtst || missing+=("XTest headers")
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}" >&2
  echo "install: apt-get install alsa-utils libasound2-plugins libxtst-dev pipewire pipewire-pulse wireplumber dbus" >&2
  exit 1
fi

if [ ! -f build/release/CMakeCache.txt ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build build/release -j2 --target tonmesh bare_window panel_layout startup_figures sink_probe >/dev/null
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 1; }

work=$(mktemp -d /tmp/tonmesh-figures-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
started() { pids+=("$1"); }
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

export HOME=$work XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM

# ---- display -------------------------------------------------------------
display=90
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
# -noreset: the server would reset as xdpyinfo, its first client, leaves, and
# refuse openbox meanwhile.
Xvfb ":$display" -noreset -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
started $!
export DISPLAY=:$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
started $!
# A session bus, as every desktop session has: without one, Qt's accessibility
# bridge makes each program start one of its own (dbus-launch) and wait.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/dbus.address" 4>"$work/dbus.pid"
started "$(cat "$work/dbus.pid")"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/dbus.address")
export DBUS_SESSION_BUS_ADDRESS
sleep 0.5
"$tools/panel_layout" >"$work/layout"

# ---- PulseAudio, as the tests run it -------------------------------------
pulse_log=$work/pulse.log
start_pulseaudio() {
  export PULSE_SERVER=unix:$work/native
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --enable-memfd=no --use-pid-file=no --realtime=yes \
    --high-priority=yes --log-target=file:"$pulse_log" --log-level=debug \
    -L "module-null-sink sink_name=tone rate=44100 channels=2 format=s16le" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/native" >/dev/null 2>&1 &
  server_pid=$!
  started $server_pid
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
}

# ---- PipeWire with its PulseAudio server, headless -------------------------
start_pipewire() {
  mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
  # The graph runs at the tone's rate, so nothing is resampled.
  echo 'context.properties = { default.clock.rate = 44100 default.clock.allowed-rates = [ 44100 ] }' \
    >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/rate.conf"
  pipewire >/dev/null 2>&1 &
  pw_pid=$!
  started $pw_pid
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
  wireplumber >/dev/null 2>&1 &
  started $!
  pipewire-pulse >/dev/null 2>&1 &
  server_pid=$!
  started $server_pid
  export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl load-module module-null-sink sink_name=tone rate=44100 channels=2 format=s16le >/dev/null
  for _ in $(seq 50); do pactl set-default-sink tone 2>/dev/null && break; sleep 0.1; done
}

# ---- per-thread counters ---------------------------------------------------
# One line per thread: tid, name, voluntary and involuntary switches, run ns.
snapshot() {
  local pid task
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      [ -r "$task/status" ] || continue
      awk -v tid="${task##*/}" -v run="$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)" '
        /^Name:/ { name = $2 } /^voluntary_ctxt_switches:/ { v = $2 } /^nonvoluntary_ctxt_switches:/ { n = $2 }
        END { print tid, name, v, n, run }' "$task/status" 2>/dev/null || true
    done
  done
}
# Differences of two snapshots over SECONDS, per thread name and in total:
# "name wakeups_per_s cpu_percent" lines, the total last as "TOTAL".
rates() {
  awk -v s="$3" '
    FNR == NR { v[$1] = $3; n[$1] = $4; r[$1] = $5; next }
    { w = $3 + $4 - v[$1] - n[$1]; c = $5 - r[$1]; W[$2] += w; C[$2] += c; tw += w; tc += c }
    END {
      for (k in W) printf "%s %.2f %.4f\n", k, W[k] / s, 100 * C[k] / s / 1e9
      printf "TOTAL %.2f %.4f\n", tw / s, 100 * tc / s / 1e9
    }' "$1" "$2"
}
# Samples the given processes and the sound server over $seconds; leaves the
# results in $work/$1.proc and $work/$1.server.
measure() {
  local name=$1
  shift
  snapshot "$@" >"$work/a" && snapshot "$server_pid" >"$work/sa"
  sleep "$seconds"
  snapshot "$@" >"$work/b" && snapshot "$server_pid" >"$work/sb"
  rates "$work/a" "$work/b" "$seconds" >"$work/$name.proc"
  rates "$work/sa" "$work/sb" "$seconds" >"$work/$name.server"
}
total() { awk '$1 == "TOTAL" { print $'"$2"' }' "$work/$1"; }
threads() {
  sort -k2,2gr "$work/$1.proc" | awk '$1 != "TOTAL" && ($2 > 0 || $3 > 0) {
    printf "        %-18s %8.2f /s %9.4f %%\n", $1, $2, $3 }'
}
row() {  # label, state
  printf "  %-50s wake-ups %8.2f /s   CPU %8.4f %%   server: %7.2f /s %7.4f %%\n" "$1" \
    "$(total "$2.proc" 2)" "$(total "$2.proc" 3)" "$(total "$2.server" 2)" "$(total "$2.server" 3)"
  threads "$2"
}
verdict() {  # value op limit -> PASS/FAIL
  awk -v a="$1" -v b="$3" -v op="$2" 'BEGIN {
    ok = (op == "<=") ? (a + 0 <= b + 0) : (a + 0 == b + 0)
    if (a == "" || a == "nan" || a == "-nan") ok = 0
    print ok ? "PASS" : "FAIL" }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "inf"; else printf "%.2f", a / b }'; }
# The bench tools print their figures as name=value, and are read by name.
values() {  # file, name: every value of that name, one a line
  awk -v k="$2" '{ for (i = 1; i <= NF; ++i) if (index($i, k "=") == 1) print substr($i, length(k) + 2) }' "$1"
}
value() {  # file in $work, name: its last value of that name; nan, and a word on stderr, when it has none
  local v
  v=$(values "$work/$1" "$2" | tail -1)
  [ -n "$v" ] || { echo "figures.sh: $1 gives no $2" >&2; v=nan; }
  echo "$v"
}

window_of() {  # the program's window (the client window Qt maps)
  timeout 10 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -1
}
# The root position of a control's centre: the window's client area on the
# screen, plus where the program's own layout puts the control in it
# (bench/panel_layout, run on this display).
point() {  # window, control name as panel/form.h names it (cHzUp2: the third up button)
  local x y cx cy
  x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }')
  y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }')
  IFS=, read -r cx cy <<<"$(value layout "$2")"
  echo $((x + cx)) $((y + cy))
}

echo "Tonmesh figures for $binary"
echo "machine: $(nproc) cores, $(uname -r); $(date -u '+%F %T UTC')"
echo

start_pulseaudio

# Starts a program, lets it settle, measures it under NAME and stops it.
#   measure_run NAME window|nowindow COMMAND...
measure_run() {
  local name=$1 wants_window=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  started $pid
  [ "$wants_window" = window ] && window_of $pid >/dev/null
  sleep 2
  measure "$name" $pid
  stop $pid
}

# ---- anchors ---------------------------------------------------------------
whole && measure_run bare window "$tools/bare_window"
measure idle_server $$  # the server with no client at all
measure_run speaker nowindow speaker-test -D pulse -t sine -f 1000 -r 44100 -c 2 -F S16_LE

# ---- the program: Standby after a plain start ------------------------------
whole && measure_run standby_plain window "$binary"

# ---- the program: steady tone, then Standby after switching it off ---------
"$binary" 1000 >/dev/null 2>&1 &
app=$!
started $app
win=$(window_of $app)
sleep 2
measure tone $app
if whole; then
  xdotool windowactivate --sync "$win" key o
  sleep 2
  measure standby_after_tone $app
  xdotool windowactivate --sync "$win" key o  # the tone again
  sleep 1
fi

echo "Wake-ups (voluntary + involuntary switches) and CPU of one core over $seconds s, per process and per thread name;"
echo "the PulseAudio server's own over the same $seconds s"
whole && row "bare Qt 6 window" bare
row "speaker-test -t sine -f 1000 (44100 Hz stereo)" speaker
whole && row "Tonmesh, Standby after a plain start" standby_plain
whole && row "Tonmesh, Standby after the tone was switched off" standby_after_tone
row "Tonmesh, steady 1000 Hz tone" tone
printf "  %-50s%41sserver: %7.2f /s %7.4f %%\n" "sound server, no client" "" \
  "$(total idle_server.server 2)" "$(total idle_server.server 3)"
echo

# ---- click to sink on PulseAudio -------------------------------------------
read -r upx upy <<<"$(point "$win" cHzUp2)"  # +100
read -r dnx dny <<<"$(point "$win" cHzDn2)"  # -100
read -r onx ony <<<"$(point "$win" ckOut)"
latency_rows() {  # server label
  local lat
  for lat in 1000 10; do
    "$tools/sink_probe" step "$upx" "$upy" "$dnx" "$dny" 1000 1100 "$lat" 20 >"$work/step_$1_$lat"
    "$tools/sink_probe" toggle "$onx" "$ony" 1000 "$lat" 20 >"$work/toggle_$1_$lat"
  done
}
latency_report() {  # server label, target median, target max
  local lat step toggle
  for lat in 1000 10; do
    step=step_$1_$lat toggle=toggle_$1_$lat
    printf "  %s, recorder block %4d ms: click->new loop median %6.2f ms max %6.2f ms (%s of 20; fade done: median %6.2f ms; fades cut short: %s)\n" \
      "$2" "$lat" "$(value $step change_begins_median_ms)" "$(value $step change_begins_max_ms)" \
      "$(value $step change_begins_found)" "$(value $step new_loop_exact_median_ms)" "$(value $step fades_cut_short)"
    printf "  %s, recorder block %4d ms: click->stop: fade-out median %6.2f ms max %6.2f ms, silence median %6.2f ms max %6.2f ms (%s of 10; fades cut short: %s)\n" \
      "$2" "$lat" "$(value $toggle stop_fade_begins_median_ms)" "$(value $toggle stop_fade_begins_max_ms)" \
      "$(value $toggle stop_silent_median_ms)" "$(value $toggle stop_silent_max_ms)" \
      "$(value $toggle stop_silent_found)" "$(value $toggle fades_cut_short)"
    printf "  %s, recorder block %4d ms: click->start median %6.2f ms max %6.2f ms; time alignment: 90th less 50th percentile %s\n" \
      "$2" "$lat" "$(value $toggle start_begins_median_ms)" "$(value $toggle start_begins_max_ms)" \
      "$(value $step alignment_spread_ms) ms, origin moved by $(value $step origin_moved_ms) ms"
  done
}
latency_rows pulse

# ---- 60 s with both cores busy, on PulseAudio ------------------------------
if whole; then
  before=$(grep -cE "(Actual|Implicit) underrun of 'Tone'" "$pulse_log" || true)
  "$tools/sink_probe" steady 1000 "$busy_seconds" 1000 2 >"$work/busy"
  after=$(grep -cE "(Actual|Implicit) underrun of 'Tone'" "$pulse_log" || true)
  underruns=$((after - before))
  breaks=$(value busy glitches)
fi
stop $app

# ---- start to window mapped, peak memory ------------------------------------
if whole; then
  "$tools/startup_figures" 10 "$tools/bare_window" >"$work/start_bare"
  "$tools/startup_figures" 10 "$binary" >"$work/start_app"
fi

# ---- where start-up time and memory go ----------------------------------------
if [ $causes = 1 ]; then
  cat >"$work/hide" <<'EOF2'
#!/bin/sh
# hide DIR... -- PROGRAM ARGS: PROGRAM sees each DIR as an empty folder
script='set -e; while [ "$1" != "--" ]; do mount --bind "$EMPTY" "$1"; shift; done; shift; exec "$@"'
exec unshare -m sh -c "$script" sh "$@"
EOF2
  chmod +x "$work/hide"
  export EMPTY=$work/empty
  mkdir -p "$EMPTY" "$work/config-with-file/"
  printf '[Tonmesh]\nWinTop=100\nWinLeft=100\nFrequency=440\n' >"$work/config-with-file/Quarvel.ini"
  names=(
    "bare Qt window"
    "  + libpulse linked (LD_PRELOAD)"
    "  + a line of text (font database)"
    "  + text in a fonts-wine font"
    "Tonmesh (through the hiding wrapper)"
    "  - fonts-wine hidden"
    "Tonmesh, settings file present"
    "Tonmesh 1000 (sound connects at start)"
  )
  commands=(
    "$tools/bare_window"
    "env LD_PRELOAD=libpulse.so.0 $tools/bare_window"
    "$tools/bare_window --label"
    "$tools/bare_window --wine-fonts --label"
    "$work/hide $EMPTY -- $binary"
    "$work/hide /usr/share/wine/fonts -- $binary"
    "env XDG_CONFIG_HOME=$work/config-with-file $binary"
    "$binary 1000"
  )
  for _ in $(seq "${FIGURES_CAUSE_ROUNDS:-12}"); do
    for i in "${!commands[@]}"; do
      # shellcheck disable=SC2086  # each command is split into its words
      "$tools/startup_figures" 1 ${commands[$i]} >>"$work/cause_$i" || true
    done
  done
  median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  cause_medians() {  # file -> wall cpu peak_rss
    echo "$(values "$1" mapped_median_ms | median) $(values "$1" cpu_to_mapped_ms | median)" \
      "$(values "$1" peak_rss_mb | sort -g | tail -1)"
  }
fi

stop "$server_pid"

# ---- click to sink on PipeWire -----------------------------------------------
start_pipewire
"$binary" 1000 >/dev/null 2>&1 &
app=$!
started $app
win=$(window_of $app)
sleep 2
latency_rows pipewire
stop $app

echo "Click to the sink (median and max of 20 clicks; the first frame that leaves the old loop, where the new one fades in)"
latency_report pulse "PulseAudio"
latency_report pipewire "PipeWire  "
echo
if whole; then
echo "$busy_seconds s of the 1000 Hz tone with both cores busy (PulseAudio): $underruns underruns in the server log," \
  "$breaks breaks in the recorded loop ($(value busy seconds) s recorded)"
echo
for run in "bare Qt 6 window:start_bare" "Tonmesh:start_app"; do
  printf "  %-22s start to window mapped: median %6.1f ms (fastest %6.1f, slowest %6.1f)   peak RSS %6.1f MB\n" \
    "${run%%:*}" "$(value "${run#*:}" mapped_median_ms)" "$(value "${run#*:}" fastest_ms)" \
    "$(value "${run#*:}" slowest_ms)" "$(value "${run#*:}" peak_rss_mb)"
done
echo
fi

if [ $causes = 1 ]; then
  echo "Where start-up goes: medians of ${FIGURES_CAUSE_ROUNDS:-12} starts each, taken in turn; CPU is all threads' time until the window is mapped"
  for i in "${!names[@]}"; do
    read -r wall cpu rss <<<"$(cause_medians "$work/cause_$i")"
    [ "$i" = 0 ] && { bw=$wall bc=$cpu br=$rss; }
    [ "$i" = 4 ] && { bw=$wall bc=$cpu br=$rss; }
    printf "  %-40s mapped %6.1f ms  CPU %6.1f ms (%+6.1f)  peak RSS %5.1f MB (%+5.1f)\n" "${names[$i]}" "$wall" "$cpu" \
      "$(awk -v a="$cpu" -v b="$bc" 'BEGIN { print a - b }')" "$rss" "$(awk -v a="$rss" -v b="$br" 'BEGIN { print a - b }')"
  done
  echo "  (differences against the bare window for its rows, against Tonmesh through the wrapper for Tonmesh's)"
  echo
fi

# ---- targets -------------------------------------------------------------------
echo "Targets"
target() {  # text, value, op, limit
  printf "  %-4s %-62s %s\n" "$(verdict "$2" "$3" "$4")" "$1" "($2, target $3 $4)"
}
whole && for state in standby_plain standby_after_tone; do
  target "Standby ($state): whole-process wake-ups/s" "$(total $state.proc 2)" "<=" 2
  target "Standby ($state): CPU %" "$(total $state.proc 3)" "<=" 0.05
done
target "steady tone: wake-ups vs speaker-test (x)" "$(ratio "$(total tone.proc 2)" "$(total speaker.proc 2)")" "<=" 1.5
target "steady tone: CPU vs speaker-test (x)" "$(ratio "$(total tone.proc 3)" "$(total speaker.proc 3)")" "<=" 2
target "steady tone: server CPU for our stream vs speaker-test's (x)" \
  "$(ratio "$(total tone.server 3)" "$(total speaker.server 3)")" "<=" 2
for lat in 1000 10; do
  target "PulseAudio click->new loop median ms (block $lat ms; aim 10)" "$(value "step_pulse_$lat" change_begins_median_ms)" "<=" 14
  target "PulseAudio click->new loop max ms (block $lat ms)" "$(value "step_pulse_$lat" change_begins_max_ms)" "<=" 20
  target "PipeWire click->new loop median ms (block $lat ms)" "$(value "step_pipewire_$lat" change_begins_median_ms)" "<=" 24
done
whole || exit 0
target "underruns in $busy_seconds s, both cores busy (server log)" "$underruns" "==" 0
target "breaks in the recorded loop in $busy_seconds s, both cores busy" "$breaks" "==" 0
target "start to window mapped vs bare Qt (x)" \
  "$(ratio "$(value start_app mapped_median_ms)" "$(value start_bare mapped_median_ms)")" "<=" 1.2
target "peak RSS vs bare Qt (x)" \
  "$(ratio "$(value start_app peak_rss_mb)" "$(value start_bare peak_rss_mb)")" "<=" 1.15
