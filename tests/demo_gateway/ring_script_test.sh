#!/usr/bin/env bash
# scripts/ring signals the running demo through the process id it keeps in its home: the demo
# answers with a line (here: nobody is logged in to ring); with no demo, or a file naming
# another program, the script says so, fails and signals nothing.
set -euo pipefail
ring=$1
demo=$2
work=$(mktemp -d)
pid=
other=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [[ -n $other ]] && kill "$other" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/out" 2>/dev/null || true; exit 1; }
export LINTEL_DEMO_HOME=$work/home

"$ring" > "$work/none" 2>&1 && fail "rang with no demo running"
grep -q "No demo household is running" "$work/none" || fail "no word about the missing demo"

QT_QPA_PLATFORM=offscreen "$demo" --home "$work/home" --ready "$work/ready" > "$work/out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  [[ -s $work/ready ]] && break
  kill -0 "$pid" 2>/dev/null || fail "the demo ended early"
  sleep 0.1
done
[[ -s $work/ready ]] || fail "the demo did not get ready"
[[ $(cat "$work/home/demo.pid") == "$pid" ]] || fail "the demo's process id is not in its home"
grep -q "ring the door: scripts/ring" "$work/out" || fail "the demo does not say how to ring"

"$ring" > "$work/rang" 2>&1 || fail "scripts/ring failed: $(cat "$work/rang")"
for _ in $(seq 1 300); do
  grep -q "no application is logged in to the viewer cloud" "$work/out" && break
  sleep 0.1
done
grep -q "no application is logged in to the viewer cloud" "$work/out" || fail "the demo did not hear the ring"
kill -0 "$pid" || fail "the demo did not survive the signal"

# A file naming another program: that program is left alone.
sleep 30 &
other=$!
echo "$other" > "$work/home/demo.pid"
"$ring" > "$work/stale" 2>&1 && fail "rang another program"
kill -0 "$other" || fail "the other program was signalled"
echo "$pid" > "$work/home/demo.pid"

kill "$pid"
wait "$pid" || true
pid=
[[ ! -e $work/home/demo.pid ]] || fail "the process id stays after the demo ended"
echo "ring script: all checks passed"
