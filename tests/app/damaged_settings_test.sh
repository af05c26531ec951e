#!/usr/bin/env bash
# The application starts over a settings file that holds a NUL byte in a string: the file is
# moved aside whole with a log line, and the application runs and quits as usual; what it
# writes afterwards is a readable property list without the damaged entry.
set -euo pipefail
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefs="$home/Library/Preferences"
mkdir -p "$prefs"
printf '<plist version="1.0"><dict><key>k</key><string>a\0b</string></dict></plist>' > "$prefs/lintel.plist"
cp "$prefs/lintel.plist" "$home/damaged"

status=0
out=$(QT_QPA_PLATFORM=offscreen LINTEL_LOG_LEVEL=info LINTEL_QUIT_AFTER_MS=200 LINTEL_HOME="$home" \
      timeout 600 "$app" 2>&1) || status=$?
[[ $status == 0 ]] || { echo "$out"; fail "the application ended with $status"; }
grep -q "quit with 0" <<<"$out" || { echo "$out"; fail "no normal quit"; }
grep -q "moved aside to $prefs/lintel.plist.corrupt" <<<"$out" || { echo "$out"; fail "no log line for the damaged file"; }
cmp -s "$prefs/lintel.plist.corrupt" "$home/damaged" || fail "the damaged file was not kept as it was"
if [[ -e $prefs/lintel.plist ]]; then
  python3 - "$prefs/lintel.plist" <<'PY' || fail "the new settings file"
import plistlib, sys
d = plistlib.load(open(sys.argv[1], "rb"))
assert isinstance(d, dict) and "k" not in d, d
PY
fi
echo "PASS"
