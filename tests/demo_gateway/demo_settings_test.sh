#!/usr/bin/env bash
# The demo program writes the demo home's settings: every outside service on its own loopback
# ports, the kit's and the cloud's authority, the demo account first; a second start keeps the
# application's other settings and accounts and does not repeat the demo account. It gives the
# custom device its buttons, names its process in demo.pid while it runs, plays the event that
# scripts/demo-event asks for, and prints the manager and lock passwords. On the home network
# (--home-network) it names that gateway in the settings, and only then.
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
  QT_QPA_PLATFORM=offscreen "$demo" --home "$work/home" --ready "$work/ready" "$@" > "$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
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
grep -q 'manager password "8888"' "$work/out" || fail "the manager password is not printed"
grep -q 'remote opening password "123456"' "$work/out" || fail "the lock password is not printed"
[[ $(cat "$work/home/demo.pid") == "$pid" ]] || fail "demo.pid does not name the demo"
# An event asked for with no application logged in: said so, nothing else.
LINTEL_DEMO_HOME="$work/home" bash "$(dirname "$0")/../../scripts/demo-event" lock-alarm || fail "scripts/demo-event failed"
for _ in $(seq 1 300); do grep -q 'event "lock-alarm": the application is not logged in' "$work/out" && break; sleep 0.1; done
grep -q 'event "lock-alarm": the application is not logged in' "$work/out" || fail "the event was not taken"
LINTEL_DEMO_HOME="$work/home" bash "$(dirname "$0")/../../scripts/demo-event" viewer-alarm || fail "scripts/demo-event viewer-alarm failed"
for _ in $(seq 1 300); do grep -q 'no application is logged in to the viewer cloud yet; log in first, then raise an alarm' "$work/out" && break; sleep 0.1; done
grep -q 'log in first, then raise an alarm' "$work/out" || fail "the viewer alarm was not taken"
grep -q 'scripts/demo-event viewer-alarm' "$work/out" || fail "the banner does not name the viewer alarm"
stop
grep -q "stopped after 0 commands" "$work/out" || fail "no line at the end"
[[ ! -e $work/home/demo.pid ]] || fail "demo.pid stays after the demo"
! LINTEL_DEMO_HOME="$work/home" bash "$(dirname "$0")/../../scripts/demo-event" door 2>/dev/null || fail "an event without a demo"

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
custom = [f for f in os.listdir(os.path.dirname(sys.argv[1]) + "/../../Documents") if f.startswith("Custom")]
assert len(custom) == 1, custom
buttons = plistlib.load(open(os.path.dirname(sys.argv[1]) + "/../../Documents/" + custom[0], "rb"))["customk9btn"]
assert [b["k9name"] for b in buttons] == ["Fan on", "Fan off", "Swing", "Night light"], buttons
assert all(b["k9data"] for b in buttons), buttons
PY

start
stop
python3 - "$work/home/Library/Preferences/lintel.plist" <<'PY' || fail "settings of the second start"
import plistlib, sys
d = plistlib.load(open(sys.argv[1], "rb"))
names = [a["usernamekey"] for a in d["usernameandpassworduserdefaults"]]
assert names == ["demo", "other"], names
assert d["PushReminedSet"] == "YES", d
assert not any(k.startswith("gatewayHomeNetwork") for k in d), d
PY

# On the home network too: its gateway named in the settings and the banner; a later start
# without it takes it out again (the port would be stale).
start --home-network
grep -q "home network .*firmware 2.1.0" "$work/out" || fail "the banner does not name the home network's gateway"
stop
python3 - "$work/home/Library/Preferences/lintel.plist" <<'PY' || fail "settings of the start on the home network"
import plistlib, sys
d = plistlib.load(open(sys.argv[1], "rb"))
assert d["gatewayHomeNetworkHost"] == "127.0.0.1", d
assert 0 < d["gatewayHomeNetworkPort"] < 65536 and d["gatewayHomeNetworkPort"] != d["gatewayRelayPort"], d
assert d["gatewayHomeNetworkSerial"] == "1c2d3e4f", d
PY
start
stop
python3 - "$work/home/Library/Preferences/lintel.plist" <<'PY' || fail "settings after the home network"
import plistlib, sys
d = plistlib.load(open(sys.argv[1], "rb"))
assert not any(k.startswith("gatewayHomeNetwork") for k in d), d
PY
echo "demo settings: all checks passed"
