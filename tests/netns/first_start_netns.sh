#!/usr/bin/env bash
# A first start of the monitor with default settings, in a network namespace
# of its own joined to a second one (a LAN peer) by a veth pair:
#  - the monitor opens no socket towards any address but loopback (every
#    connect and bind it makes is traced) and listens on nothing but loopback;
#  - the LAN peer cannot reach the dial server while LAN sharing is off.
# Needs root (ip netns) and strace; otherwise the test is skipped (77).
#   first_start_netns.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin="${1:?bin dir}"
src="${2:?source dir}"
[ "$(id -u)" = 0 ] || { echo "skipped: needs root for ip netns"; exit 77; }
command -v ip >/dev/null && command -v strace >/dev/null && command -v ss >/dev/null \
  || { echo "skipped: needs ip, ss and strace"; exit 77; }

tag="$$-$RANDOM"
host="trv-h-$tag"
peer="trv-p-$tag"
veth_h="tvh${tag//-/}"; veth_h="${veth_h:0:15}"
veth_p="tvp${tag//-/}"; veth_p="${veth_p:0:15}"
work="$(mktemp -d)"
subnet=$((RANDOM % 200 + 20))
host_ip="10.213.$subnet.1"
peer_ip="10.213.$subnet.2"
monitor_pid=""
cleanup() {
  [ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null
  # Killing strace only detaches it: the monitor is ended in its namespace.
  local pids
  pids="$(ip netns pids "$host" 2>/dev/null)"
  [ -n "$pids" ] && kill $pids 2>/dev/null && sleep 0.5
  pids="$(ip netns pids "$host" 2>/dev/null)"
  [ -n "$pids" ] && kill -9 $pids 2>/dev/null
  ip netns del "$host" 2>/dev/null
  ip netns del "$peer" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$host" || { echo "skipped: ip netns add failed"; exit 77; }
ip netns add "$peer"
ip link add "$veth_h" type veth peer name "$veth_p"
ip link set "$veth_h" netns "$host"
ip link set "$veth_p" netns "$peer"
ip -n "$host" addr add "$host_ip/24" dev "$veth_h"
ip -n "$peer" addr add "$peer_ip/24" dev "$veth_p"
for ns in "$host" "$peer"; do ip -n "$ns" link set lo up; done
ip -n "$host" link set "$veth_h" up
ip -n "$peer" link set "$veth_p" up
# Everything outside goes to the peer, so that a connection anywhere would
# be made (and traced) rather than fail for want of a route.
ip -n "$host" route add default via "$peer_ip"

# A first start: an empty program directory with the shipped data, an empty
# registry, no phone book, the default settings.
home="$work/home"
mkdir -p "$home" "$work/run" "$work/config"; chmod 700 "$work/run"; mkdir -p "$work/data" "$work/cache"
cp -r "$src/data/." "$home/"
port=1024
env -i PATH="$PATH" HOME="$work" TARRIVO_HOME="$home" TARRIVO_REGISTRY="$home/registry.db" \
  XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=offscreen TARRIVO_POWEROFF_CMD=true TARRIVO_OPEN_CMD=true \
  LANG=C.UTF-8 \
  ip netns exec "$host" strace -f -qq -o "$work/trace" -e trace=connect,bind,listen "$bin/tollgauge" \
  >"$work/out" 2>&1 &
monitor_pid=$!

fail=0
# The start-up is over once the timer runs; the LAN part comes just before.
for _ in $(seq 1 50); do
  grep -q "AF_INET" "$work/trace" 2>/dev/null && break
  sleep 0.1
done
sleep 3

listening="$(ip netns exec "$host" ss -Hltn | awk '{print $4}')"
while read -r addr; do
  [ -z "$addr" ] && continue
  case "$addr" in
    127.*|"[::1]":*) ;;
    *) echo "FAIL: the first start listens on $addr"; fail=1 ;;
  esac
done <<<"$listening"

# Every connect or bind to an Internet address must be a loopback one.
while read -r line; do
  [ -z "$line" ] && continue
  case "$line" in
    *'inet_addr("127.'*|*'inet_pton(AF_INET6, "::1"'*|*'inet_addr("0.0.0.0")'*'sin_port=htons(0)'*) ;;
    *) echo "FAIL: the first start opened a socket: $line"; fail=1 ;;
  esac
done < <(grep -E 'AF_INET6?' "$work/trace" | grep -E '(connect|bind)\(')

# The LAN peer is refused: nothing listens for it.
if ip netns exec "$peer" timeout 3 bash -c "exec 3<>/dev/tcp/$host_ip/$port && printf online >&3" 2>/dev/null; then
  echo "FAIL: a LAN peer reached the dial server at $host_ip:$port while sharing is off"
  fail=1
fi

kill -0 "$monitor_pid" 2>/dev/null || { echo "FAIL: the monitor did not keep running"; cat "$work/out"; fail=1; }
if [ "$fail" != 0 ]; then
  echo "--- trace"; cat "$work/trace"
  exit 1
fi
echo "first start: no socket but loopback; LAN peer refused"
