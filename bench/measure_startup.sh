#!/usr/bin/env bash
# Measures the coach's start-up time and its peak memory, with the binaries of a build:
#
#   1. start-up: startup_probe starts tavoraskel_coach RUNS times (default 50) against a UDP
#      socket of its own and times process start to the arrival of "(init ...)";
#   2. peak resident memory over a whole practice match: practice_server in synchronous
#      mode (2 x 3000 cycles) with the coach under /usr/bin/time -v.
#
# Targets: start-up under 5 ms (median), peak resident memory under 5 MiB.
#
# Usage: bench/measure_startup.sh [BUILD_DIR] [RUNS]   (default: build-bench, 50)
# The build needs the targets tavoraskel_coach, practice_server and startup_probe, e.g.
#   cmake -S . -B build-bench -G Ninja && cmake --build build-bench
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
runs=${2:-50}
coach=$build/src/tavoraskel_coach
server=$build/practice/practice_server
probe=$build/bench/startup_probe
for f in "$coach" "$server" "$probe"; do
  if [ ! -x "$f" ]; then
    echo "measure_startup: $f is missing; build it first" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "measure_startup: /usr/bin/time is missing (package time)" >&2
  exit 1
fi

echo "== start-up: process start to the init datagram ($runs runs)"
"$probe" --runs "$runs" "$coach" | tail -1

echo "== peak resident memory over a practice match (synchronous, 2 x 3000 cycles)"
tmp=$(mktemp -d)
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT
"$server" --port 0 --synch on --quiet --summary >"$tmp/server.out" 2>"$tmp/server.err" &
server_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$tmp/server.out" | head -1)
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "measure_startup: the practice server did not say its port" >&2
  exit 1
fi
/usr/bin/time -v "$coach" -h 127.0.0.1 -p "$port" --server_wait_seconds 1 \
  >"$tmp/coach.out" 2>"$tmp/coach.err" || true
wait "$server_pid" || true
last_cycle=$(grep -o '^Tavoraskel coach: \[[0-9]*' "$tmp/coach.out" | tail -1 | tr -dc '0-9')
rss_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$tmp/coach.err")
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$tmp/coach.err")
echo "peak resident memory: ${rss_kb} kB ($(awk -v k="$rss_kb" 'BEGIN {printf "%.1f", k / 1024}') MiB)," \
  "coach ran ${wall}, last cycle seen ${last_cycle:-?}"
