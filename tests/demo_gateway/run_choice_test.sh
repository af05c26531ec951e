#!/usr/bin/env bash
# scripts/run's choice: without a gateway relay in the user's own settings it starts the demo
# household and the application on the demo home; with one, the application alone on the
# user's home. The build is skipped and both programs are stand-ins that record how they
# were started.
set -euo pipefail
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/app" <<'STUB'
#!/usr/bin/env bash
echo "home=${LINTEL_HOME:-}" > "$STUB_DIR/app.started"
STUB
cat > "$work/demo" <<'STUB'
#!/usr/bin/env bash
# --home DIR --ready FILE
echo "$@" > "$STUB_DIR/demo.started"
echo 1 > "$4"
exec sleep 30
STUB
chmod +x "$work/app" "$work/demo"

fail() { echo "FAIL: $*"; exit 1; }

# One run in a fresh environment; prints what the script said.
run_case() {
  rm -f "$work/app.started" "$work/demo.started"
  env -i PATH="$PATH" HOME="$work/home" STUB_DIR="$work" LINTEL_RUN_SKIP_BUILD=1 \
      LINTEL_APP_BIN="$work/app" LINTEL_DEMO_BIN="$work/demo" LINTEL_DEMO_HOME="$work/demo-home" \
      "$@" bash "$run" 2>&1
}

settings() {  # settings <home> [relay host]
  mkdir -p "$1/Library/Preferences"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">'
    echo '<plist version="1.0"><dict>'
    [[ -n ${2:-} ]] && echo "<key>gatewayRelayHost</key><string>$2</string><key>gatewayRelayPort</key><integer>8090</integer>"
    echo '<key>usernameandpassworduserdefaults</key><array/></dict></plist>'
  } > "$1/Library/Preferences/lintel.plist"
}

# 1. A fresh machine: no settings at all. The demo and the application on the demo home.
out=$(run_case)
echo "$out"
grep -q "demo household" <<<"$out" || fail "no demo line"
grep -q 'account "demo", password "lintel"' <<<"$out" || fail "the demo account is not printed"
grep -q 'manager password "8888"' <<<"$out" || fail "the manager password is not printed"
grep -q 'lock password "123456"' <<<"$out" || fail "the lock password is not printed"
grep -q "README" <<<"$out" || fail "no word on how to switch"
[[ -f $work/demo.started ]] || fail "the demo did not start"
grep -q -- "--home $work/demo-home" "$work/demo.started" || fail "the demo got another home"
grep -qx "home=$work/demo-home" "$work/app.started" || fail "the application did not start on the demo home"
! grep -q -- "--home-network" "$work/demo.started" || fail "the demo is on the home network unasked"
grep -q "LINTEL_DEMO_HOME_NETWORK=1" <<<"$out" || fail "no word on how to be offered the firmware upgrade"

# 1b. Asked for, the demo gateway is on the home network too.
out=$(run_case LINTEL_DEMO_HOME_NETWORK=1)
grep -q -- "--home $work/demo-home --ready .* --home-network" "$work/demo.started" || fail "the demo was not put on the home network"
grep -q "firmware upgrade" <<<"$out" || fail "no word on the firmware upgrade"

# 2. Settings without a relay (XDG_DATA_HOME): still the demo.
settings "$work/xdg/lintel"
out=$(run_case XDG_DATA_HOME="$work/xdg")
[[ -f $work/demo.started ]] || fail "settings without a relay: the demo did not start"

# 3. Settings naming a relay, found through XDG_DATA_HOME: the application alone, on the user's home.
settings "$work/xdg/lintel" relay.example.net
out=$(run_case XDG_DATA_HOME="$work/xdg")
echo "$out"
grep -q "relay.example.net" <<<"$out" || fail "the configured relay is not named"
grep -q "demo" <<<"$out" || fail "no word on how to switch back to the demo"
[[ ! -f $work/demo.started ]] || fail "the demo started although a relay is configured"
grep -qx "home=" "$work/app.started" || fail "the application did not start on the user's own home"

# 4. LINTEL_HOME wins over XDG_DATA_HOME, and the default home is ~/.local/share/lintel.
settings "$work/own" relay.example.org
out=$(run_case LINTEL_HOME="$work/own" XDG_DATA_HOME="$work/empty")
[[ ! -f $work/demo.started ]] || fail "LINTEL_HOME's relay was not seen"
grep -qx "home=$work/own" "$work/app.started" || fail "LINTEL_HOME was not kept"
settings "$work/home/.local/share/lintel" relay.example.com
out=$(run_case)
[[ ! -f $work/demo.started ]] || fail "the default home's relay was not seen"
echo "all cases passed"
