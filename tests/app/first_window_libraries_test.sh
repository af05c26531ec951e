#!/usr/bin/env bash
# The libraries loaded on first use stay out of the process until the login window has
# painted: the program starts with the start-up trace set to quit at the first paint, and the
# dynamic loader's list of the files it loaded must name none of them. Each is then loaded
# for real by its own users' tests.
set -euo pipefail
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

status=0
out=$(QT_QPA_PLATFORM=offscreen LINTEL_STARTUP_TRACE=quit LINTEL_HOME="$home" LD_DEBUG=files \
      timeout 600 "$app" 2>&1) || status=$?
[[ $status == 0 ]] || { echo "$out" | tail -40; fail "the application ended with $status"; }
grep -q "lintel startup: [0-9.]* ms first paint" <<<"$out" || { echo "$out" | tail -40; fail "no first paint"; }
grep -q "file=libQt6Widgets.so" <<<"$out" || fail "the loader's list of files was not written"
for lib in libzbar libportaudio libasound libgsm libspeexdsp libqrencode libminizip libavcodec libavformat libswscale; do
  if grep -q "file=$lib\." <<<"$out"; then
    grep "file=$lib\." <<<"$out" | head -3
    fail "$lib was loaded before the first window"
  fi
done
echo "PASS"
