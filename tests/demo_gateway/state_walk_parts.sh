#!/usr/bin/env bash
# Runs the state walk's parts of one naming side by side, a process each (the walk mostly waits
# for what a press started: a part keeps about a fifth of a core busy), prints each part's output
# under its name once all have ended, and fails where a part failed.
#
#   state_walk_parts.sh <state_walk_tests> <name>:<tabs>[:<infrared>] ...
#
# <infrared> cuts the device tab in two: "only" its transponder's tile, "without" it
# (LINTEL_WALK_INFRARED).
#
# The mode, the naming, the budget and the records' folder come from the environment
# (LINTEL_WALK_MODE, LINTEL_LONG_NAMES, LINTEL_WALK_BUDGET_S, LINTEL_WALK_RECORDS).
set -uo pipefail
program=$1
shift
logs=$(mktemp -d)
pids=()
names=()
report() {
  for name in "${names[@]}"; do
    echo "==== part $name"
    cat "$logs/$name.log" 2>/dev/null
  done
}
# Stopped from outside (a ceiling reached): the parts stop too, and what they printed shows.
stop() {
  kill "${pids[@]}" 2>/dev/null
  wait
  report
  rm -rf "$logs"
  exit 1
}
trap stop TERM INT
for part in "$@"; do
  IFS=: read -r name tabs infrared <<<"$part"
  LINTEL_WALK_TABS=$tabs LINTEL_WALK_INFRARED=${infrared:-} "$program" --gtest_filter='StateWalkInOneRun.*' \
    >"$logs/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
status=0
failed=()
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    failed+=("${names[$i]}")
  fi
done
report
rm -rf "$logs"
if ((status)); then
  echo "state walk: failed in part(s): ${failed[*]}"
else
  echo "state walk: every part passed"
fi
exit $status
