#!/usr/bin/env bash
# The demo program writes the demo home's settings: every outside service on its own loopback
# ports, the kit's and the cloud's authority, the demo account first; a second start keeps the
# application's other settings and accounts and does not repeat the demo account.
set -euo pipefail
demo=$1
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

start() {
  rm -f "$work/ready"
  QT_QPA_PLATFORM=offscreen "$demo" --home "$work/home" --ready "$work/ready" > "$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    [[ -s $work/ready ]] && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$work/out"; fail "the demo ended early"; }
    sleep 0.1
  done
  fail "the demo did not get ready"
}
stop() {
  kill "$pid"
  wait "$pid" || true
  pid=
}

start
grep -q 'account "demo", password "lintel"' "$work/out" || fail "the demo account is not printed"
stop
grep -q "stopped after 0 commands" "$work/out" || fail "no line at the end"

python3 - "$work/home/Library/Preferences/lintel.plist" "$(cat "$work/ready")" <<'PY' || fail "settings of the first start"
import plistlib, sys, os
d = plistlib.load(open(sys.argv[1], "rb"))
relay = int(sys.argv[2])
assert d["gatewayRelayHost"] == "127.0.0.1" and d["gatewayRelayPort"] == relay, d
assert d["gatewayRelayAlternateHost"] == "127.0.0.1" and d["gatewayRelayAlternatePort"] == relay, d
for host, port in (("ViewerCloudDistributionHost", "ViewerCloudDistributionPort"), ("GatewayCloudHost", "GatewayCloudPort")):
    assert d[host] == "127.0.0.1" and 0 < d[port] < 65536 and d[port] != relay, d
for ca in ("ViewerCloudCAFile", "GatewayCloudCAFile"):
    assert os.path.isfile(d[ca]), d[ca]
assert d["usernameandpassworduserdefaults"] == [{"usernamekey": "demo", "userpasskey": "lintel"}], d
# What the application adds between two runs.
d["usernameandpassworduserdefaults"].append({"usernamekey": "other", "userpasskey": "pw"})
d["PushReminedSet"] = "YES"
plistlib.dump(d, open(sys.argv[1], "wb"))
PY

start
stop
python3 - "$work/home/Library/Preferences/lintel.plist" <<'PY' || fail "settings of the second start"
import plistlib, sys
d = plistlib.load(open(sys.argv[1], "rb"))
names = [a["usernamekey"] for a in d["usernameandpassworduserdefaults"]]
assert names == ["demo", "other"], names
assert d["PushReminedSet"] == "YES", d
PY
echo "demo settings: all checks passed"
