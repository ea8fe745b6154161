#!/usr/bin/env bash
# Builds everything and runs the main job on the embedded default: the stand-in web service, the
# private system bus with polkitd (as root), and the application in its window, on $DISPLAY, or
# under Xvfb with a screenshot when there is no display. Everything runs in a temporary system
# root and a temporary home folder; nothing of the machine's own is changed, except that root
# creates the unprivileged user the application runs as.
#
#   scripts/demo.sh              as above
#   scripts/demo.sh --seconds N  under Xvfb: how long the application runs before the screenshot
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/demo"
screenshot="$build/kitloom-screenshot.png"
bundle="$build/OV-Kitloom.app"
app="$bundle/Contents/MacOS/OV-Kitloom"

say() { echo "demo: $*"; }

# The window's title carries the version the bundle was built with.
window_title() {
  local version
  version=$(sed -n '/<key>CFBundleShortVersionString<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p;}' \
    "$bundle/Contents/Info.plist")
  echo "Orvanta Kitloom V$version"
}

# Runs the application once the services are up, as the user named in DEMO_USER (empty: the
# caller), on DISPLAY; under Xvfb (DEMO_HEADLESS=1) it takes the screenshot and ends it.
run_app() {
  local runner=() title
  title=$(window_title)
  # The system root's temporary folder, shared like the machine's own.
  mkdir -p "$OV_SYSTEM_ROOT/tmp"
  chmod 1777 "$OV_SYSTEM_ROOT/tmp"
  if [ -n "${DEMO_USER:-}" ]; then
    local uid gid
    uid=$(id -u "$DEMO_USER")
    gid=$(id -g "$DEMO_USER")
    chown -R "$uid:$gid" "$DEMO_HOME"
    runner=(setpriv --reuid="$uid" --regid="$gid" --init-groups
            env -u SUDO_UID -u SUDO_USER -u PKEXEC_UID HOME="$DEMO_HOME" USER="$DEMO_USER" LOGNAME="$DEMO_USER")
    say "the application runs as the unprivileged user $DEMO_USER (as root it would only start itself anew)"
  else
    runner=(env HOME="$DEMO_HOME")
  fi
  if [ "${DEMO_HEADLESS:-0}" != 1 ]; then
    say "starting the application on $DISPLAY; close its window to end the demo"
    local status=0
    "${runner[@]}" "$app" || status=$?
    say "the application ended with exit code $status"
    return 0
  fi
  "${runner[@]}" "$app" &
  local pid=$!
  if ! timeout 30 xdotool search --sync --name "$title" >/dev/null 2>&1; then
    say "the window \"$title\" did not appear within 30 s"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    return 1
  fi
  sleep "$DEMO_SECONDS"
  # The window is gone when the application has ended meanwhile (Decline on the licence).
  local geometry X Y WIDTH HEIGHT WINDOW SCREEN
  if ! geometry=$(xdotool search --name "$title" getwindowgeometry --shell 2>/dev/null | head -n 6) \
    || [ -z "$geometry" ]; then
    local status=0
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || status=$?
    say "the window closed before the screenshot; the application ended with exit code $status"
    return 0
  fi
  eval "$geometry"
  say "window \"$title\": content ${WIDTH} x ${HEIGHT} at ${X},${Y}"
  /usr/bin/python3 - "$screenshot" "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PY'
import sys
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
path, x, y, width, height = sys.argv[1], *map(int, sys.argv[2:])
image = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
if image is None or not image.savev(path, "png", [], []):
    sys.exit("no screenshot")
PY
  say "screenshot written to $screenshot"
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  say "the application ended on SIGTERM with exit code $status"
}

if [ "${1:-}" = "--run-app" ]; then
  run_app
  exit
fi

DEMO_SECONDS=4
if [ "${1:-}" = "--seconds" ] && [ -n "${2:-}" ]; then
  DEMO_SECONDS=$2
fi
export DEMO_SECONDS

"$top/scripts/setup.sh"
cmake --log-level=WARNING -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d /tmp/kitloom-demo-XXXXXX)
chmod 755 "$work"
export OV_SYSTEM_ROOT="$work/root"
export DEMO_HOME="$work/home"
mkdir -p "$OV_SYSTEM_ROOT" "$DEMO_HOME"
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

# The stand-in web service on loopback, with its own CA. The sample packages are small, so the
# service sends them at 16 KiB a second: a download shows its progress and can be paused.
bash "$top/tests/support/webservice.sh" start "$work/webservice" "$build/webservice/ov-webservice" \
  "$top/webservice/make-certs.sh" "$build/sample-catalogue" 16384 >/dev/null
service=1
host=$(sed -n 's/^host=//p' "$work/webservice/webservice.env")
export OV_METADATA_HOST="$host" OV_UPDATE_HOST="$host" OV_WEBSITE="https://$host"
export OV_TRUST_ANCHOR
OV_TRUST_ANCHOR=$(sed -n 's/^ca=//p' "$work/webservice/webservice.env")
say "web service listening on https://$host (CA $OV_TRUST_ANCHOR)"
say "sign in with the demo account: e-mail demo@kitloom.test, password kitloom-demo"

# The display: the caller's when it answers, else a private Xvfb.
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  export DEMO_HEADLESS=0
  if [ "$(id -u)" -eq 0 ] && command -v xauth >/dev/null && [ -n "${XAUTHORITY:-}${HOME:-}" ]; then
    xauth extract "$DEMO_HOME/.Xauthority" "$DISPLAY" 2>/dev/null || true
    export XAUTHORITY="$DEMO_HOME/.Xauthority"
  fi
else
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
  xvfbPid=$!
  read -r -t 10 number <&3 || { say "Xvfb did not start"; exit 1; }
  export DISPLAY=":$number" DEMO_HEADLESS=1
  say "no display: started Xvfb on $DISPLAY"
fi

# As root: the private system bus with polkitd, and the application as an ordinary user on it.
if [ "$(id -u)" -eq 0 ]; then
  if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    export DEMO_USER="$SUDO_USER"
  fi
  say "starting the private system bus with polkitd"
  bash "$top/tests/support/system-bus.sh" bash -c \
    'export DEMO_USER="${DEMO_USER:-$OV_TEST_USER}"; exec bash "$0" --run-app' "$top/scripts/demo.sh"
else
  say "the private system bus needs root; the application runs without the helper"
  run_app
fi
