#!/usr/bin/env bash
# The monitor on a desktop without a notification area: a real X server
# (Xvfb) with no XEmbed tray and a session bus without a
# StatusNotifierWatcher. The first start stores "hidden at start" (the
# design's first-run step); the second start must still show a window, as
# there is no tray to come back from.
#   notray_xvfb.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin="${1:?bin dir}"
src="${2:?source dir}"
for tool in Xvfb xwininfo dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "skipped: needs $tool"; exit 77; }
done
work="$(mktemp -d)"
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of our own.
for n in $(seq $((RANDOM % 300 + 200)) 999); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 1 50); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.1; done

home="$work/home"
mkdir -p "$home" "$work/run" && chmod 700 "$work/run" && mkdir -p "$work/config" "$work/data" "$work/cache"
cp -r "$src/data/." "$home/"
printf '[Now]\n' >"$home/setting/language.ini"

run_monitor() {  # the visible windows of the monitor, one start of it
  env -i PATH="$PATH" HOME="$work" DISPLAY="$display" TARRIVO_HOME="$home" TARRIVO_REGISTRY="$home/registry.db" \
    XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=xcb TARRIVO_POWEROFF_CMD=true TARRIVO_OPEN_CMD=true \
    LANG=C.UTF-8 \
    dbus-run-session -- sh -c '"$0/tollgauge" & pid=$!; sleep 4; xwininfo -root -tree >"$1" 2>&1;
      for id in $(grep -i "tollgauge" "$1" | awk "{print \$1}"); do
        xwininfo -id "$id" | grep -q "Map State: IsViewable" && echo "$id"
      done >"$1.viewable"; kill -TERM $pid; wait $pid' "$bin" "$work/tree.$2"
}
fail=0
run_monitor 1 first
run_monitor 2 second
if [ ! -s "$work/tree.second.viewable" ]; then
  echo "FAIL: the second start shows no window without a tray"
  cat "$work/tree.second"
  fail=1
fi
[ -s "$work/tree.first.viewable" ] || { echo "FAIL: the first start shows no window"; fail=1; }
[ "$fail" = 0 ] && echo "no tray: the monitor's window stays visible"
exit "$fail"
