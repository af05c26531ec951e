#!/usr/bin/env bash
# The application comes to its first window without Qt Multimedia: the program does not name
# it among its libraries, and nothing loads it up to the first paint (sounds and cameras load
# it on first use, through the media module: src/platform/ui/media_module.h).
set -euo pipefail
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

if readelf -d "$app" | grep NEEDED | grep -q 'libQt6Multimedia'; then
  fail "the program links Qt Multimedia"
fi

status=0
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loads" QT_QPA_PLATFORM=offscreen LINTEL_LOG_LEVEL=info \
  LINTEL_STARTUP_TRACE=quit LINTEL_HOME="$work/home" timeout 600 "$app" > "$work/out" 2>&1 || status=$?
[[ $status == 0 ]] || { cat "$work/out"; fail "the application ended with $status"; }
grep -q "first paint" "$work/out" || { cat "$work/out"; fail "no first paint"; }
loads=$(cat "$work"/loads.*)
grep -q 'file=libQt6Widgets' <<<"$loads" || fail "the dynamic loader's record names no library"
if grep -E 'file=[^ ]*(libQt6Multimedia|liblintel_media)' <<<"$loads"; then
  fail "Qt Multimedia was loaded before the first window"
fi
echo "PASS"
