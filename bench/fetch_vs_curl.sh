#!/usr/bin/env bash
# "tarrivo fetch" against curl on loopback: one 200 MB file, and 500 pages
# of 6 KB, served by a small threaded HTTP server of Python's standard
# library. Each command runs RUNS times; every run prints its wall seconds
# and its peak resident memory (GNU time). Quote medians.
#
# usage: bench/fetch_vs_curl.sh [TARRIVO] [RUNS]
#   TARRIVO  the console program (default build/bin/tarrivo)
#   RUNS     runs of each command (default 5)
# SERVE_ONLY=1 prints the two URL lists and keeps serving until killed, for
# measuring the commands with another tool.
set -euo pipefail
tarrivo=$(realpath "${1:-build/bin/tarrivo}")
runs=${2:-5}
work=$(mktemp -d /tmp/fetch-bench.XXXXXX)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/site"
head -c 200000000 /dev/zero | tr '\0' 'x' >"$work/site/big.bin"
page=$(head -c 6144 /dev/zero | tr '\0' 'p')
for i in $(seq 1 500); do printf '%s' "$page" >"$work/site/p$i.htm"; done

# A threaded server on a free loopback port (it prints the port it took),
# sending files with sendfile.
cat >"$work/serve.py" <<'PY'
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    # The kernel copies the file: the server is not what is measured.
    def copyfile(self, source, outputfile):
        outputfile.flush()
        self.connection.sendfile(source)
handler = functools.partial(Handler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
coproc SERVER { exec python3 "$work/serve.py" "$work/site"; }
server_pid=$SERVER_PID
read -r port <&"${SERVER[0]}"
base="http://127.0.0.1:$port"
pages=()
for i in $(seq 1 500); do pages+=("$base/p$i.htm"); done
printf '%s\n' "$base/big.bin" >"$work/big.urls"
printf '%s\n' "${pages[@]}" >"$work/pages.urls"

if [ "${SERVE_ONLY:-}" = 1 ]; then
  echo "$work/big.urls $work/pages.urls"
  wait "$server_pid"
fi

measure() {  # label, then the command; {OUT} is replaced by a new folder
  local label=$1
  shift
  for r in $(seq 1 "$runs"); do
    local out="$work/out.$label.$r"
    mkdir -p "$out"
    local args=()
    for a in "$@"; do args+=("${a//\{OUT\}/$out}"); done
    /usr/bin/time -f "$label run $r: %e s wall, %M KB peak" "${args[@]}" >/dev/null 2>>"$work/time.log" || true
    tail -n 1 "$work/time.log"
    rm -rf "$out"
  done
}

export TARRIVO_HOME="$work/home"
mkdir -p "$TARRIVO_HOME"
measure fetch-200MB "$tarrivo" fetch --threads 1 --dir "{OUT}" "$base/big.bin"
measure curl-200MB curl -s -o "{OUT}/big.bin" "$base/big.bin"
measure fetch-500x6KB "$tarrivo" fetch --threads 3 --dir "{OUT}" "${pages[@]}"
measure curl-500x6KB curl -s --parallel --parallel-max 3 --output-dir "{OUT}" --remote-name-all "${pages[@]}"
