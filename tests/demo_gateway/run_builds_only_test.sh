#!/usr/bin/env bash
# scripts/run builds only what it starts: on a clean build folder the build it runs (every
# command of it, from ninja -t commands) makes the application, its code library and the demo
# household, and not one test or benchmark program of the build's target list, nor an object of
# one (the fakes the demo household is made of aside).
set -euo pipefail
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

LINTEL_RUN_BUILD_PLAN=1 LINTEL_BUILD_DIR="$work/build" bash "$run" > "$work/plan" 2>&1 || { cat "$work/plan"; fail "scripts/run failed"; }
[[ -f $work/build/build.ninja ]] || fail "no clean build folder was configured"
grep -o ' -o [^ ]*' "$work/plan" | awk '{print $2}' | sort -u > "$work/outputs"

for made in src/app/lintel tools/demo_gateway/lintel_demo_gateway; do
  grep -qx "$made" "$work/outputs" || fail "$made is not built"
done
grep -q "ir_library_pack " "$work/plan" || fail "the infrared code library is not built"

# Every test and benchmark program of the build's target list.
ninja -C "$work/build" -t targets all | sed -n 's/^\(\(tests\|bench\)\/[^:]*\): CXX_EXECUTABLE_LINKER.*/\1/p' > "$work/programs"
[[ $(wc -l < "$work/programs") -gt 20 ]] || fail "the target list holds only $(wc -l < "$work/programs") test programs"
if grep -Fxf "$work/programs" "$work/outputs"; then fail "scripts/run builds the test programs above"; fi
if grep -E '^(bench|tests)/' "$work/outputs" | grep -v '^tests/fakes/'; then
  fail "scripts/run compiles the test or benchmark sources above"
fi
echo "scripts/run: $(wc -l < "$work/plan") of the $(ninja -C "$work/build" -t commands | wc -l) commands of a whole build, no test program"
