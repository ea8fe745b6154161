#!/usr/bin/env bash
# Builds the installer and runs it against its built-in sample web service, helper and system bus:
# the stand-in web service with the sample catalogue, the private system bus with polkitd (as
# root), and the application in its window. On $DISPLAY the
# user clicks through it; without a display it runs under Xvfb and tests/support/road.sh clicks
# through the whole installation, with a screenshot of each page in build/demo/, and the demo
# prints what was installed.
#
# Everything runs in one temporary system root, which the demo names when it starts and removes
# at the end: the application's bundle is copied there and runs from it, its home folder, the
# bus, the helper, its rights and the installed plug-ins lie there, so nothing the unprivileged
# user needs lies in this clone. Nothing of the machine's own is changed, except that root
# creates the unprivileged user the application runs as (kitloomdemo, or the user who ran sudo).
#
#   scripts/demo.sh               as above
#   scripts/demo.sh --timeout N   without a display: how long each step of the road waits for the
#                                 window, in seconds (default 60)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/demo"

say() { echo "demo: $*"; }

# What the installation left below the system root: the plug-in folders' entries and the
# installed-status file's records.
report_installed() {
  local folder entry found=0
  say "installed below $OV_SYSTEM_ROOT:"
  for folder in "Library/Audio/Plug-Ins/Components" "Library/Audio/Plug-Ins/VST/Orvanta" \
    "Library/Audio/Plug-Ins/VST3" "Library/Audio/Plug-Ins/NDAPI" \
    "Library/Application Support/Avid/Audio/Plug-Ins" "Library/Application Support/Orvanta/Plugins"; do
    for entry in "$OV_SYSTEM_ROOT/$folder"/*; do
      [ -e "$entry" ] || continue
      echo "  /$folder/${entry##*/}"
      found=1
    done
  done
  [ "$found" -eq 1 ] || echo "  no plug-ins"
  local status="$HOME/Library/Application Support/Orvanta Kitloom/InstalledProducts.json"
  say "installed-status file $status:"
  if [ ! -f "$status" ]; then
    echo "  none"
    return
  fi
  /usr/bin/python3 - "$status" <<'PY'
import json, sys
try:
    records = json.load(open(sys.argv[1]))
except (OSError, ValueError) as error:
    sys.exit(f"  unreadable: {error}")
for record in records if isinstance(records, list) else []:
    if isinstance(record, dict):
        print(f"  {record.get('Package')} {record.get('Version')}: {record.get('Filename')}")
if not records:
    print("  no records")
PY
}

# Inside the bus's namespace, or straight away without root: the application as DEMO_USER (empty:
# the caller), clicked through by road.sh under Xvfb or by the user on their display.
run_app() {
  if [ -n "${DEMO_USER:-}" ]; then
    chown -R "$(id -u "$DEMO_USER"):$(id -g "$DEMO_USER")" "$HOME"
    say "the application runs as the unprivileged user $DEMO_USER (as root it would only start itself anew)"
  fi
  local status=0
  if [ "$DEMO_HEADLESS" = 1 ]; then
    ROAD_USER=${DEMO_USER:-} bash "$top/tests/support/road.sh" "$app" "$build" install exit || status=$?
    say "screenshots of the pages: $build/[0-9][0-9]-*.png"
  else
    say "starting the application on $DISPLAY; close its window to end the demo"
    ROAD_USER=${DEMO_USER:-} bash "$top/tests/support/road.sh" "$app" "$build" || status=$?
  fi
  report_installed
  # The application's own log goes with the screenshots; the system root does not stay.
  cp "$HOME/Library/Logs/OV/OV-Kitloom.log" "$build/" 2>/dev/null || true
  return "$status"
}

if [ "${1:-}" = "--run-app" ]; then
  run_app
  exit
fi

export ROAD_TIMEOUT=60
if [ "${1:-}" = "--timeout" ] && [ -n "${2:-}" ]; then
  ROAD_TIMEOUT=$2
fi

"$top/scripts/setup.sh"
# The sample packages weigh a few MiB each, as real ones do (about 500 MiB in all).
cmake --log-level=WARNING -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DKQ_REALISTIC_SAMPLE_PACKAGES=ON
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d /tmp/kitloom-demo-XXXXXX)
chmod 755 "$work"
export OV_SYSTEM_ROOT="$work/root"
mkdir -p "$OV_SYSTEM_ROOT/Applications" "$OV_SYSTEM_ROOT/etc/ssl" "$OV_SYSTEM_ROOT/tmp"
chmod 755 "$OV_SYSTEM_ROOT" "$OV_SYSTEM_ROOT/Applications" "$OV_SYSTEM_ROOT/etc" "$OV_SYSTEM_ROOT/etc/ssl"
# The system root's temporary folder, shared like the machine's own.
chmod 1777 "$OV_SYSTEM_ROOT/tmp"
bundle="$OV_SYSTEM_ROOT/Applications/OV-Kitloom.app"
cp -R "$build/OV-Kitloom.app" "$bundle"
chmod -R go-w,a+rX "$bundle"
export app="$bundle/Contents/MacOS/OV-Kitloom" build top
xvfbPid=
service=
cleanup() {
  [ -n "$service" ] && bash "$top/tests/support/webservice.sh" stop "$work/webservice" >/dev/null 2>&1 || true
  if [ -n "$xvfbPid" ]; then
    kill "$xvfbPid" 2>/dev/null || true
    wait "$xvfbPid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
say "system root $OV_SYSTEM_ROOT (removed when the demo ends); the application runs from $bundle"

# The stand-in web service on loopback, with its own CA. It sends each package at 2 MiB a second,
# so the road's three products (about 40 MiB) come in about 20 s, and a download can be paused;
# pictures and file lists come at once.
bash "$top/tests/support/webservice.sh" start "$work/webservice" "$build/webservice/ov-webservice" \
  "$top/webservice/make-certs.sh" "$build/sample-catalogue" 2097152 >/dev/null
service=1
host=$(sed -n 's/^host=//p' "$work/webservice/webservice.env")
export OV_METADATA_HOST="$host" OV_UPDATE_HOST="$host" OV_WEBSITE="https://$host"
export OV_TRUST_ANCHOR="$OV_SYSTEM_ROOT/etc/ssl/kitloom-demo-ca.pem"
cp "$(sed -n 's/^ca=//p' "$work/webservice/webservice.env")" "$OV_TRUST_ANCHOR"
chmod 644 "$OV_TRUST_ANCHOR"
say "web service listening on https://$host (CA $OV_TRUST_ANCHOR)"
say "sign in with the demo account: e-mail demo@kitloom.test, password kitloom-demo"

# The display: the caller's when it answers, else a private Xvfb.
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  export DEMO_HEADLESS=0
  if [ "$(id -u)" -eq 0 ] && command -v xauth >/dev/null && [ -n "${XAUTHORITY:-}${HOME:-}" ]; then
    xauth extract "$work/Xauthority" "$DISPLAY" 2>/dev/null || true
    chmod 644 "$work/Xauthority" 2>/dev/null || true
    export XAUTHORITY="$work/Xauthority"
  fi
else
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
  xvfbPid=$!
  read -r -t 10 number <&3 || { say "Xvfb did not start"; exit 1; }
  export DISPLAY=":$number" DEMO_HEADLESS=1
  say "no display: started Xvfb on $DISPLAY; the road is clicked through by itself"
fi

# As root: the private system bus with polkitd, and the application as an ordinary user on it.
if [ "$(id -u)" -eq 0 ]; then
  export DEMO_USER=kitloomdemo
  if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    DEMO_USER=$SUDO_USER
  elif ! id "$DEMO_USER" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir "/home/$DEMO_USER" --shell /usr/sbin/nologin "$DEMO_USER"
    say "created the unprivileged user $DEMO_USER (no home folder on this machine)"
  fi
  # The helper takes the user's home from the password database, below the system root.
  HOME="$OV_SYSTEM_ROOT$(getent passwd "$DEMO_USER" | cut -d: -f6)"
  export HOME
  mkdir -p "$HOME/Library/Logs"
  say "starting the private system bus with polkitd in a private mount namespace"
  say "there a polkit rule approves, as an administrator would, the helper's actions" \
    "(com.orvanta.ov-installationhelper.*) and its installation through pkexec for $DEMO_USER only;" \
    "outside that namespace nothing changes"
  bash "$top/tests/support/system-bus.sh" --root "$OV_SYSTEM_ROOT" --approve "$DEMO_USER" "$bundle" -- \
    bash "$top/scripts/demo.sh" --run-app
else
  export HOME="$OV_SYSTEM_ROOT/home/$(id -un)"
  mkdir -p "$HOME/Library/Logs"
  say "the private system bus needs root; the application runs without the helper and installs nothing"
  run_app
fi
