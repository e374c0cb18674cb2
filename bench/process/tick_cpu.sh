#!/usr/bin/env bash
# CPU time of the real monitor (tollgauge) per one-second tick, measured side
# by side with the smallest Qt window changed once a second (tick_label):
# every process runs at the same time for SECONDS seconds after a warm-up,
# and its time on the CPU is read from /proc/PID/schedstat (nanoseconds;
# /proc/PID/stat's ticks of 10 ms are too coarse for this).
#
# Beside the label, a Qt program whose timer does nothing once a second and
# which shows no window ("qt,empty"): the floor of any Qt program woken once
# a second.
# Three states:
#   minibar      connected (a simulated line), the mini bar shown; the
#                offscreen platform.
#   hidden       connected, no window visible.
#   idle-hidden  no connection, no window visible.
# Without a notification area the monitor never hides (it only minimises),
# and the offscreen platform has none; so the two hidden states run on a
# headless X server (Xvfb) whose tray is tray_owner, the monitor started
# hidden as a user who keeps it in the tray has it.
#
# usage: bench/process/tick_cpu.sh BIN_DIR BENCH_DIR [NAME=TOLLGAUGE ...]
#   BIN_DIR    a program directory with tollgauge, tarrivo and linesim
#              (build/bin)
#   BENCH_DIR  tick_label and tray_owner (build/bench)
#   NAME=TOLLGAUGE  further monitors measured beside BIN_DIR's (another
#              build of it, e.g. before=/path/to/tollgauge)
# Environment: SECONDS_MEASURED (60), WARMUP (8), STATES ("minibar hidden
# idle-hidden").
set -euo pipefail
bin=$(realpath "${1:?BIN_DIR}")
bench=$(realpath "${2:?BENCH_DIR}")
shift 2
platform=offscreen
measured=${SECONDS_MEASURED:-60}
warmup=${WARMUP:-8}
states=${STATES:-minibar hidden idle-hidden}
src=$(realpath "$(dirname "$0")/../..")

monitors=("now=$bin/tollgauge")
for m in "$@"; do monitors+=("$m"); done

work=$(mktemp -d /tmp/tick-cpu.XXXXXX)
pids=()
xpid=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  # The lines dialled for the runs.
  for h in "$work"/m*; do
    [ -d "$h/home" ] && env_of "$h" "$bin/tarrivo" ras hangup >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The environment of one monitor's own program directory, registry and
# runtime directory, as a command prefix in env_cmd (a plain command, so
# that $! of a started program is the program's own process).
env_for() {
  local h=$1
  env_cmd=(env -i PATH="$PATH" HOME="$h" TARRIVO_HOME="$h/home" TARRIVO_REGISTRY="$h/home/registry.db"
    XDG_RUNTIME_DIR="$h/run" XDG_CONFIG_HOME="$h/config" XDG_DATA_HOME="$h/data" XDG_CACHE_HOME="$h/cache"
    TARRIVO_LINESIM="$bin/linesim" TARRIVO_POWEROFF_CMD=true TARRIVO_OPEN_CMD=true LANG=C.UTF-8
    QT_QPA_PLATFORM="$platform")
  [ -n "${DISPLAY:-}" ] && env_cmd+=(DISPLAY="$DISPLAY")
  return 0
}
env_of() {
  env_for "$1"
  shift
  "${env_cmd[@]}" "$@"
}

# CPU nanoseconds of a process so far.
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

# A home for monitor number $1 in state $2.
make_home() {
  local h="$work/m$1-$2"
  rm -rf "$h"
  mkdir -p "$h/home" "$h/run" "$h/config" "$h/data" "$h/cache"
  chmod 700 "$h/run"
  cp -r "$src/data/." "$h/home/"
  printf '[Now]\nlangset=English\n' >"$h/home/setting/language.ini"
  printf '[Sim]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\nDeviceName=Sim Modem 1\nSimPace=5\n'`
        `'SimRxRate=20000\nSimTxRate=5000\nSimSpeed=33600\nSimClientIP=10.1.2.3\nSimServerIP=10.1.0.1\n' \
    >"$h/home/rasphone.pbk"
  local show=00 hide=00
  [ "$2" = minibar ] && show=ff || hide=ff
  cat >"$h/settings.reg" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]
"FirstReg"=hex:00,00,00,00
"OnlineSHow"=hex:$show,$show,$show,$show
"OnlineHide"=hex:$hide,$hide,$hide,$hide
"DefaultName"="alice[16300]"

[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\Internet]
"Menet"="3.00"
"enCounter"="60"
REG
  env_of "$h" "$bin/tarrivo" reg import "$h/settings.reg" >/dev/null
  echo "$h"
}

start_x() {
  local n
  for n in $(seq $((RANDOM % 300 + 300)) 999); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY=":$n"; break; }
  done
  export DISPLAY
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xpid=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
  "$bench/tray_owner" >"$work/tray.out" &
  pids+=($!)
  for _ in $(seq 1 50); do grep -q ready "$work/tray.out" 2>/dev/null && break; sleep 0.1; done
}

printf '%-12s %-10s %12s %14s %10s\n' state program "ms per tick" "x tick_label" "RSS MiB"
for state in $states; do
  if [ "$state" = minibar ]; then
    platform=offscreen
    unset DISPLAY
  else
    platform=xcb
    [ -n "$xpid" ] || start_x
  fi
  names=()
  run=()
  i=0
  for m in "${monitors[@]}"; do
    name=${m%%=*}
    exe=${m#*=}
    h=$(make_home "$i" "$state")
    if [ "$state" != idle-hidden ]; then
      env_of "$h" "$bin/tarrivo" ras dial Sim alice x >/dev/null </dev/null
    fi
    env_for "$h"
    "${env_cmd[@]}" "$exe" >"$h/out.log" 2>&1 &
    run+=($!)
    pids+=($!)
    names+=("$name")
    i=$((i + 1))
  done
  env_for "$work"
  "${env_cmd[@]}" "$bench/tick_label" >/dev/null 2>&1 &
  label=$!
  pids+=($label)
  "${env_cmd[@]}" "$bench/tick_label" --empty >/dev/null 2>&1 &
  floor=$!
  pids+=($floor)
  sleep "$warmup"
  declare -A start=()
  for p in "${run[@]}" "$label" "$floor"; do start[$p]=$(cpu_ns "$p"); done
  sleep "$measured"
  declare -A used=()
  for p in "${run[@]}" "$label" "$floor"; do used[$p]=$(($(cpu_ns "$p") - ${start[$p]})); done
  rss() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
  label_ms=$(awk -v ns="${used[$label]}" -v s="$measured" 'BEGIN {printf "%.3f", ns / 1e6 / s}')
  for k in "${!run[@]}"; do
    p=${run[$k]}
    ms=$(awk -v ns="${used[$p]}" -v s="$measured" 'BEGIN {printf "%.3f", ns / 1e6 / s}')
    ratio=$(awk -v a="$ms" -v b="$label_ms" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
    printf '%-12s %-10s %12s %14s %10s\n' "$state" "${names[$k]}" "$ms" "$ratio" "$(rss "$p")"
  done
  printf '%-12s %-10s %12s %14s %10s\n' "$state" tick_label "$label_ms" 1.00 "$(rss "$label")"
  floor_ms=$(awk -v ns="${used[$floor]}" -v s="$measured" 'BEGIN {printf "%.3f", ns / 1e6 / s}')
  floor_ratio=$(awk -v a="$floor_ms" -v b="$label_ms" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
  printf '%-12s %-10s %12s %14s %10s\n' "$state" "qt,empty" "$floor_ms" "$floor_ratio" "$(rss "$floor")"
  for p in "${run[@]}" "$label" "$floor"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  for h in "$work"/m*-"$state"; do env_of "$h" "$bin/tarrivo" ras hangup >/dev/null 2>&1 || true; done
  unset start used
done
