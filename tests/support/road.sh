#!/usr/bin/env bash
# An installation, an export and an import through the application's real window, clicked as a
# user clicks them: the road that scripts/demo.sh walks without a display and that the end-to-end
# test walks twice.
#
#   road.sh APP OUTPUT_DIR [STEP [FILE]]...
#
# Starts the application APP on DISPLAY with the caller's environment (as ROAD_USER when that is
# set and the caller is root), waits for its window and walks the steps in order:
#   install      licence accepted, the demo account signed in, three products ticked on the
#                selection page, Download & Install, the download page, Install, the
#                installation page, the complete page
#   export FILE  from the complete page: Build Another, Download/Export for Mac, Download &
#                Export, the download page, Save As, FILE typed into the save dialog, the export,
#                the complete page
#   import FILE  licence accepted, the sign-in finds no server, Ok, Import, FILE typed into the
#                file dialog, Install, the installation page, the complete page
#   exit         Exit on the complete page; the application ends by itself
# Without steps it waits until the user has closed the window.
#
# It says on standard output where it is at each step, and writes each page's screenshot to
# OUTPUT_DIR/NN-<page>.png, the application's output to OUTPUT_DIR/app.log and, when a download
# has finished, a copy of the downloaded packages to OUTPUT_DIR/<step>-packages/. As root it
# holds the opening of the second downloaded package (fanotify) until the installation or export
# page has been captured at work, however quick the work would be. Each step
# waits at most ROAD_TIMEOUT seconds (60) for what it needs to see. Exit status: 0 when every
# step was walked (without steps: the application's own), 1 otherwise; the application is ended
# in any case.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 APP OUTPUT_DIR [install | export FILE | import FILE | exit]..." >&2; exit 2; }
app=$1
out=$2
shift 2
timeout=${ROAD_TIMEOUT:-60}
title="Orvanta Kitloom V$(sed -n '/<key>CFBundleShortVersionString<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p;}' \
  "$(dirname "$app")/../Info.plist")"
mkdir -p "$out"
rm -f "$out"/[0-9][0-9]-*.png
shot=0
appPid=
window=
originX=0
originY=0
windowWidth=0
windowHeight=0

say() { echo "road: $*"; }

# Page layouts, in window coordinates (the pages fill the window from its origin). Buttons are
# (left, top, right, bottom); a button counts as shown when a point just inside its left edge,
# clear of its centred title, has a kick button's colour.
acceptButton=(796 644 900 680)          # licence page
logInButton=(410 393 692 432)           # sign-in page; fields at (410, 292) and (410, 338)
emailField=(551 308)
passwordField=(551 354)
okButton=(470 370 632 409)              # catalogue page, in message mode
actionButton=(765 654 1094 689)         # selection page: Download & Install, Download & Export, Install
exportRadio=(110 212)                   # selection page: Download/Export
macRadio=(110 352)                      # selection page, for an export: Mac
importButton=(776 428 956 463)          # selection page, Import/Install: the import panel's Import
downloadDoneButton=(652 238 756 274)    # download page, once done: Install or Save As
buildAnotherButton=(420 450 544 486)    # complete page
exitButton=(552 450 676 486)            # complete page
retryButton=(618 450 742 486)           # failed page only
# Product rows in the All Products view of the sample catalogue, vendors in order: the list
# starts at (455, 302); "Brightwave Audio" heads it, its first products at rows 1.2 and 2.2 of
# 20 points, "Copperline" follows its six products and 0.66 rows, "Rust Distortion" first.
# A click on a row's text ticks it.
productRows=("Lumen Exciter" 585 339 "Mistral Phaser" 585 359 "Rust Distortion" 585 492)

# The screen through GDK, in screen coordinates:
#   screen button X Y        succeeds when the point has a kick button's colour or its hover colour
#   screen colour X Y R G B  succeeds when the point has that colour
#   screen white X Y W H     succeeds when every point of that rectangle is white
#   screen shot PATH X Y W H [BX BY]  saves that rectangle of the screen as PNG; with BX BY, at the
#                            first moment (within the timeout) the point (BX, BY) has no button
#                            colour, so that a page shown only briefly is caught
screen() {
  NO_AT_BRIDGE=1 /usr/bin/python3 - "$timeout" "$@" <<'PY'
import sys
import time
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
timeout, command, arguments = float(sys.argv[1]), sys.argv[2], sys.argv[3:]
root = Gdk.get_default_root_window()

def colour(x, y):
    image = Gdk.pixbuf_get_from_window(root, x, y, 1, 1)
    return tuple(image.get_pixels()[:3]) if image is not None else None

def button(x, y):
    found = colour(x, y)
    return found is not None and found[0] < 120 and found[1] >= 150 and found[2] >= 200

if command == "button":
    sys.exit(0 if button(*map(int, arguments)) else 1)
if command == "colour":
    x, y, *wanted = map(int, arguments)
    sys.exit(0 if colour(x, y) == tuple(wanted) else 1)
if command == "white":
    x, y, width, height = map(int, arguments)
    image = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    if image is None:
        sys.exit(1)
    pixels, stride, row = image.get_pixels(), image.get_rowstride(), width * image.get_n_channels()
    sys.exit(0 if all(set(pixels[r * stride:r * stride + row]) == {255} for r in range(height)) else 1)
path, (x, y, width, height, *gone) = arguments[0], map(int, arguments[1:])
deadline = time.monotonic() + timeout
while gone and button(*gone) and time.monotonic() < deadline:
    time.sleep(0.01)
image = Gdk.pixbuf_get_from_window(root, x, y, width, height)
sys.exit(0 if image is not None and image.savev(path, "png", [], []) else 1)
PY
}

# A screenshot of the window as page NAME; with a button (left, top, right, bottom), taken as
# soon as that button has gone.
screenshot() {
  local name=$1
  shift
  local gone=()
  [ $# -eq 4 ] && gone=($((originX + $1 + 5)) $((originY + ($2 + $4) / 2)))
  shot=$((shot + 1))
  local path
  path=$(printf '%s/%02d-%s.png' "$out" "$shot" "$name")
  if screen shot "$path" "$originX" "$originY" "$windowWidth" "$windowHeight" "${gone[@]}"; then
    say "  screenshot $path"
  else
    say "  no screenshot of the $name page"
  fi
}

running() { [ -n "$appPid" ] && kill -0 "$appPid" 2>/dev/null; }

# The hold on the downloaded packages' folder: the first opening of the second package file in
# it waits until the hold is released, so that the page working on the packages can be captured
# with its progress. Needs root (fanotify permission events); without it there is no hold.
holdPid=
holdState="$out/.hold"

hold_packages() {
  release_hold
  local package
  package=$(find "$OV_SYSTEM_ROOT/tmp" -name '*.ovpackage' -print -quit 2>/dev/null)
  [ -n "$package" ] && [ "$(id -u)" -eq 0 ] || return 0
  rm -f "$holdState"
  /usr/bin/python3 - "$(dirname "$package")" "$holdState" <<'PY' &
import ctypes
import os
import signal
import struct
import sys

folder, state = sys.argv[1], sys.argv[2]

def say(word):
    with open(state + ".partial", "w") as out:
        out.write(word + "\n")
    os.replace(state + ".partial", state)

FAN_CLASS_CONTENT, FAN_CLOEXEC, FAN_MARK_ADD = 0x04, 0x01, 0x01
FAN_OPEN_PERM, FAN_EVENT_ON_CHILD, FAN_ALLOW, AT_FDCWD = 0x10000, 0x08000000, 0x01, -100
libc = ctypes.CDLL(None, use_errno=True)
group = libc.fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, os.O_RDONLY)
if group < 0 or libc.fanotify_mark(group, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                                   folder.encode()) != 0:
    say("unavailable")
    sys.exit(0)
held = None

def allow(fd):
    os.write(group, struct.pack("iI", fd, FAN_ALLOW))
    os.close(fd)

def release(*_):
    raise SystemExit(0)

# SIGTERM releases the held opening; any other still waiting is allowed when the group closes.
signal.signal(signal.SIGTERM, release)
say("ready")
seen = set()
try:
    while True:
        events = os.read(group, 4096)
        while len(events) >= 24:
            length, _, _, _, _, fd, _ = struct.unpack("IBBHQii", events[:24])
            events = events[length:]
            if fd < 0:
                continue
            seen.add(os.readlink("/proc/self/fd/%d" % fd))
            if held is None and len(seen) == 2:
                held = fd
                say("held")
            else:
                allow(fd)
finally:
    if held is not None:
        allow(held)
PY
  holdPid=$!
  wait_until "the hold on the downloaded packages" hold_answered
  if [ "$(cat "$holdState" 2>/dev/null)" != ready ]; then
    say "  no hold on the downloaded packages here: the page is captured when it shows"
    release_hold
  fi
}

hold_answered() { [ -s "$holdState" ] || ! kill -0 "$holdPid" 2>/dev/null; }

held() { [ -n "$holdPid" ] && [ "$(cat "$holdState" 2>/dev/null)" = held ]; }

release_hold() {
  [ -n "$holdPid" ] || return 0
  kill -TERM "$holdPid" 2>/dev/null || true
  wait "$holdPid" 2>/dev/null || true
  holdPid=
  rm -f "$holdState"
}

fail() {
  say "FAILED: $*"
  if running && [ -n "$window" ]; then
    screenshot "failed"
  fi
  exit 1
}

# Waits until `check ARGS` holds, while the application runs; fails with WHAT after the timeout.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + timeout))
  until "$@"; do
    running || fail "the application ended while waiting for $what (see $out/app.log)"
    [ "$SECONDS" -lt "$deadline" ] || fail "$what did not appear within $timeout s"
    sleep 0.3
  done
}

button_shown() { screen button $((originX + $1 + 5)) $((originY + ($2 + $4) / 2)); }

# The download page's Install or Save As button, by a point of it that no progress bar of the
# running download covers: a file's bar, nearly full, has almost the button's colour where the
# button's left end lies.
download_done() { screen button $((originX + downloadDoneButton[2] - 3)) $((originY + downloadDoneButton[3] - 3)); }

# The sign-in page moves the focus into its e-mail field at the editor's next idle step after it
# shows, which on a busy machine may come after a click on the password field. The empty field
# holding the focus shows no placeholder: a strip through its middle, right of the caret, is white.
email_focused() { screen white $((originX + 424)) $((originY + 300)) 256 16; }

# The selection page's panels (colour 2) cover this point; the pages before it have none there.
selection_shown() { screen colour $((originX + 235)) $((originY + 650)) 54 58 65; }

click() {
  timeout 5 xdotool mousemove --window "$window" "$1" "$2" click 1 >/dev/null
  sleep 0.3
}

click_button() { click $((($1 + $3) / 2)) $((($2 + $4) / 2)); }

type_text() {
  timeout 30 xdotool type --delay 20 "$1"
  sleep 0.3
}

# A dialog's window by its exact title; its id in `dialog`.
find_dialog() {
  dialog=$(timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$dialog" ]
}

# Types a path into the GTK file chooser titled $1 and confirms it: the save dialog's name field
# takes a whole path, the open dialog's location field opens with Ctrl+L.
choose_file() {
  local dialog=
  wait_until "the dialog \"$1\"" find_dialog "$1"
  timeout 5 xdotool windowfocus --sync "$dialog" >/dev/null 2>&1 || true
  sleep 0.5
  say "  dialog \"$1\": typing $2"
  if [ "$3" = open ]; then
    timeout 5 xdotool key --clearmodifiers ctrl+l
  else
    timeout 5 xdotool key --clearmodifiers ctrl+a
  fi
  sleep 0.3
  type_text "$2"
  timeout 5 xdotool key Return
  wait_until "the end of the dialog \"$1\"" dialog_closed "$1"
}

dialog_closed() { ! find_dialog "$1"; }

find_window() {
  window=$(timeout 5 xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) && [ -n "$window" ]
}

start_app() {
  local runner=()
  if [ -n "${ROAD_USER:-}" ] && [ "$(id -u)" -eq 0 ]; then
    runner=(setpriv --reuid="$(id -u "$ROAD_USER")" --regid="$(id -g "$ROAD_USER")" --init-groups
            env -u SUDO_UID -u SUDO_USER -u PKEXEC_UID USER="$ROAD_USER" LOGNAME="$ROAD_USER")
  fi
  # GTK is kept from a session bus and the accessibility bus the user may not have; the file
  # chooser's settings stay in memory.
  NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent} \
    setsid "${runner[@]}" "$app" </dev/null >"$out/app.log" 2>&1 &
  appPid=$!
  wait_until "the window \"$title\"" find_window
  local geometry X=0 Y=0 WIDTH=0 HEIGHT=0 WINDOW SCREEN
  geometry=$(timeout 5 xdotool getwindowgeometry --shell "$window")
  eval "$geometry"
  originX=$X
  originY=$Y
  windowWidth=$WIDTH
  windowHeight=$HEIGHT
  say "window \"$title\" at $X,$Y"
}

stop_app() {
  release_hold
  running || return 0
  kill -TERM -- "-$appPid" 2>/dev/null || true
  for _ in $(seq 50); do
    running || break
    sleep 0.1
  done
  kill -KILL -- "-$appPid" 2>/dev/null || true
  wait "$appPid" 2>/dev/null || true
}
trap stop_app EXIT

# The pages of the road.

licence_and_sign_in() {
  say "licence page: Accept"
  wait_until "the licence page's Accept" button_shown "${acceptButton[@]}"
  screenshot licence
  click_button "${acceptButton[@]}"
  say "sign-in page: the demo account demo@kitloom.test"
  wait_until "the sign-in page's Log In" button_shown "${logInButton[@]}"
  wait_until "the sign-in page's focus on its e-mail field" email_focused
  click "${emailField[@]}"
  type_text "demo@kitloom.test"
  click "${passwordField[@]}"
  type_text "kitloom-demo"
  screenshot sign-in
  timeout 5 xdotool key Return
  say "catalogue page: signing in"
  screenshot catalogue "${logInButton[@]}"
}

tick_products() {
  local i
  for ((i = 0; i < ${#productRows[@]}; i += 3)); do
    say "  ticking \"${productRows[i]}\""
    click "${productRows[i + 1]}" "${productRows[i + 2]}"
  done
}

# The download page, after a click on the selection page's button, until its Install or Save As
# button shows; keeps the packages it wrote.
download_page() {
  say "download page: downloading"
  screenshot download-running "${actionButton[@]}"
  wait_until "the end of the download" download_done
  rm -rf "$out/$1-packages"
  mkdir -p "$out/$1-packages"
  find "$OV_SYSTEM_ROOT/tmp" -name '*.ovpackage' -exec cp {} "$out/$1-packages/" \;
  say "  $(find "$out/$1-packages" -name '*.ovpackage' | wc -l) packages downloaded"
  screenshot download
}

on_complete_or_failed() { button_shown "${buildAnotherButton[@]}" || button_shown "${retryButton[@]}"; }

held_or_ended() { held || on_complete_or_failed; }

# The installation page's bar has its colour just inside its left end once it shows progress.
bar_filled() { screen colour $((originX + 357)) $((originY + 162)) 41 152 189; }

# The installation or export page, after a click on the button (left, top, right, bottom) that
# leads there, until the complete page shows; the failed page fails the road. With a hold on the
# packages it is captured while the hold keeps its work at the second package.
installation_page() {
  say "$1 page"
  if [ -n "$holdPid" ]; then
    wait_until "the $1 to reach the second package" held_or_ended
    if held; then
      wait_until "the $1 page's progress" bar_filled
      screenshot "$1"
    else
      say "  the $1 ended before its second package"
      screenshot "$1"
    fi
    release_hold
  else
    screenshot "$1" "$2" "$3" "$4" "$5"
  fi
  wait_until "the end of the $1" on_complete_or_failed
  if button_shown "${retryButton[@]}"; then
    screenshot failed
    fail "the $1 failed (see the failed page's screenshot)"
  fi
  say "complete page"
  screenshot complete
}

step_install() {
  licence_and_sign_in
  say "selection page: ticking products"
  wait_until "the selection page" selection_shown
  tick_products
  wait_until "Download & Install to unlock" button_shown "${actionButton[@]}"
  screenshot selection
  say "selection page: Download & Install"
  click_button "${actionButton[@]}"
  download_page install
  hold_packages
  say "download page: Install"
  click_button "${downloadDoneButton[@]}"
  installation_page installation "${downloadDoneButton[@]}"
}

step_export() {
  say "complete page: Build Another"
  click_button "${buildAnotherButton[@]}"
  wait_until "the selection page" selection_shown
  say "selection page: Download/Export for Mac, the same products"
  click "${exportRadio[@]}"
  click "${macRadio[@]}"
  wait_until "Download & Export" button_shown "${actionButton[@]}"
  screenshot export-selection
  say "selection page: Download & Export"
  click_button "${actionButton[@]}"
  download_page export
  hold_packages
  say "download page: Save As"
  click_button "${downloadDoneButton[@]}"
  choose_file "Export product installer..." "$1" save
  installation_page export "${downloadDoneButton[@]}"
}

step_import() {
  licence_and_sign_in
  wait_until "the catalogue page's Ok" button_shown "${okButton[@]}"
  say "catalogue page: no server, Ok"
  screenshot offline
  click_button "${okButton[@]}"
  say "selection page: Import"
  wait_until "the import panel's Import" button_shown "${importButton[@]}"
  screenshot import-selection
  click_button "${importButton[@]}"
  choose_file "Import product installer..." "$1" open
  wait_until "Install to unlock" button_shown "${actionButton[@]}"
  screenshot imported
  say "selection page: Install"
  click_button "${actionButton[@]}"
  installation_page installation "${actionButton[@]}"
}

step_exit() {
  say "complete page: Exit"
  click_button "${exitButton[@]}"
  local deadline=$((SECONDS + timeout))
  while running; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the application did not end within $timeout s of Exit"
    sleep 0.2
  done
  local status=0
  wait "$appPid" || status=$?
  appPid=
  say "the application ended with exit code $status"
  [ "$status" -eq 0 ] || fail "exit code $status"
}

start_app
if [ $# -eq 0 ]; then
  status=0
  wait "$appPid" || status=$?
  appPid=
  say "the application ended with exit code $status"
  exit "$status"
fi
while [ $# -gt 0 ]; do
  case "$1" in
  install) step_install; shift ;;
  export | import)
    [ $# -ge 2 ] || fail "$1 needs a file"
    "step_$1" "$2"
    shift 2
    ;;
  exit) step_exit; shift ;;
  *) fail "no step \"$1\"" ;;
  esac
done
say "done"
