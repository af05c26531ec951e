#!/usr/bin/env bash
# One fuzz target as a test: <binary> <name> <seconds> <corpus folder> [more seed folders].
# First every input kept under regressions/<name>/ runs once (each must pass now); then the
# target fuzzes for <seconds> from the corpus, seeds/<name>/ and the extra seed folders. A crash
# input it finds is kept under regressions/<name>/ (commit it with the fix) and the test fails.
set -euo pipefail
binary=$1 name=$2 seconds=$3 corpus=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
kept=$here/regressions/$name
mkdir -p "$corpus" "$kept"
shopt -s nullglob
replays=()
for f in "$kept"/*; do
  if [ -f "$f" ]; then replays+=("$f"); fi
done
if [ ${#replays[@]} -gt 0 ]; then
  echo "replaying ${#replays[@]} kept input(s)"
  "$binary" -timeout=10 "${replays[@]}"
fi
seeds=()
for d in "$here/seeds/$name" "$@"; do
  if [ -d "$d" ]; then seeds+=("$d"); fi
done
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$kept/" "$corpus" "${seeds[@]}"
