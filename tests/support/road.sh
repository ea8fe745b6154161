#!/usr/bin/env bash
# The main job through the application's real window, clicked as a user clicks it: the road that
# scripts/demo.sh walks without a display and that the end-to-end test walks twice.
#
#   road.sh APP OUTPUT_DIR [PART [FILE]]...
#
# Starts the application APP on DISPLAY with the caller's environment (as ROAD_USER when that is
# set and the caller is root), waits for its window and walks the parts in order:
#   install      licence accepted, the demo account signed in, three products ticked on the
#                selection page, Download & Install, the download page, Install, the
#                installation page, the complete page
#   export FILE  from the complete page: Build Another, Download/Export for Mac, Download &
#                Export, the download page, Save As, FILE typed into the save dialog, the export,
#                the complete page
#   import FILE  licence accepted, the sign-in finds no server, Ok, Import, FILE typed into the
#                file dialog, Install, the installation page, the complete page
#   exit         Exit on the complete page; the application ends by itself
# Without parts it waits until the user has closed the window.
#
# It says on standard output where it is at each step, and writes each page's screenshot to
# OUTPUT_DIR/NN-<page>.png, the application's output to OUTPUT_DIR/app.log and, when a download
# has finished, a copy of the downloaded packages to OUTPUT_DIR/<part>-packages/. Each step
# waits at most ROAD_TIMEOUT seconds (60) for what it needs to see. Exit status: 0 when every
# part was walked (without parts: the application's own), 1 otherwise; the application is ended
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
buildAnotherButton=(420 450 544 486)    # complete and failed pages
exitButton=(552 450 676 486)            # complete page
retryButton=(618 450 742 486)           # failed page only
# Product rows in the All Products view of the sample catalogue, vendors in order: the list
# starts at (455, 302); "Brightwave Audio" heads it, its first products at rows 1.2 and 2.2 of
# 20 points, "Copperline" follows its six products and 0.66 rows, "Rust Distortion" first.
# A click on a row's text ticks it.
productRows=("Lumen Exciter" 585 339 "Mistral Phaser" 585 359 "Rust Distortion" 585 492)

# The window's screen contents through GDK: `screen pixel X Y` prints "R G B" of a screen point,
# `screen shot PATH X Y W H` saves that part of the screen as PNG.
screen() {
  NO_AT_BRIDGE=1 timeout 10 /usr/bin/python3 - "$@" <<'PY'
import sys
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
command, arguments = sys.argv[1], sys.argv[2:]
root = Gdk.get_default_root_window()
if command == "pixel":
    x, y = map(int, arguments)
    image = Gdk.pixbuf_get_from_window(root, x, y, 1, 1)
    if image is None:
        sys.exit(1)
    print(*image.get_pixels()[:3])
else:
    path, (x, y, width, height) = arguments[0], map(int, arguments[1:])
    image = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    if image is None or not image.savev(path, "png", [], []):
        sys.exit(1)
PY
}

screenshot() {
  local geometry WIDTH=0 HEIGHT=0 X Y WINDOW SCREEN
  shot=$((shot + 1))
  local path
  path=$(printf '%s/%02d-%s.png' "$out" "$shot" "$1")
  geometry=$(timeout 5 xdotool getwindowgeometry --shell "$window" 2>/dev/null) || true
  eval "$geometry"
  if screen shot "$path" "$originX" "$originY" "$WIDTH" "$HEIGHT"; then
    say "  screenshot $path"
  else
    say "  no screenshot of the $1 page"
  fi
}

running() { [ -n "$appPid" ] && kill -0 "$appPid" 2>/dev/null; }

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

is_button_colour() {
  local r g b
  read -r r g b < <(screen pixel $((originX + $1)) $((originY + $2))) || return 1
  # The kick button's own colour, or its hover colour.
  [ "$r" -lt 120 ] && [ "$g" -ge 150 ] && [ "$b" -ge 200 ]
}

button_shown() { is_button_colour $(($1 + 5)) $((($2 + $4) / 2)); }

# The selection page's panels (colour 2) cover this point; the pages before it have none there.
selection_shown() {
  local r g b
  read -r r g b < <(screen pixel $((originX + 235)) $((originY + 650))) || return 1
  [ "$r" -eq 54 ] && [ "$g" -eq 58 ] && [ "$b" -eq 65 ]
}
button_gone() { ! button_shown "$@"; }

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
  # GTK is kept from a session bus and the accessibility bus the user may not have.
  NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent} \
    setsid "${runner[@]}" "$app" </dev/null >"$out/app.log" 2>&1 &
  appPid=$!
  wait_until "the window \"$title\"" find_window
  local geometry X=0 Y=0 WIDTH HEIGHT WINDOW SCREEN
  geometry=$(timeout 5 xdotool getwindowgeometry --shell "$window")
  eval "$geometry"
  originX=$X
  originY=$Y
  say "window \"$title\" at $X,$Y"
}

stop_app() {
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
  click "${emailField[@]}"
  type_text "demo@kitloom.test"
  click "${passwordField[@]}"
  type_text "kitloom-demo"
  screenshot sign-in
  timeout 5 xdotool key Return
  say "catalogue page: signing in"
  sleep 0.3
  screenshot catalogue
}

tick_products() {
  local i
  for ((i = 0; i < ${#productRows[@]}; i += 3)); do
    say "  ticking \"${productRows[i]}\""
    click "${productRows[i + 1]}" "${productRows[i + 2]}"
  done
}

# The download page until its Install or Save As button shows; keeps the packages it wrote.
download_page() {
  say "download page: downloading"
  sleep 0.5
  screenshot download-running
  wait_until "the end of the download" button_shown "${downloadDoneButton[@]}"
  rm -rf "$out/$1-packages"
  mkdir -p "$out/$1-packages"
  find "$OV_SYSTEM_ROOT/tmp" -name '*.ovpackage' -exec cp {} "$out/$1-packages/" \;
  say "  $(find "$out/$1-packages" -name '*.ovpackage' | wc -l) packages downloaded"
  screenshot download
}

on_complete_or_failed() { button_shown "${buildAnotherButton[@]}"; }

# The installation or export page until the complete page shows; the failed page fails the road.
installation_page() {
  say "$1 page"
  wait_until "the $1 page" button_gone "$2" "$3" "$4" "$5"
  screenshot "$1"
  wait_until "the end of the $1" on_complete_or_failed
  if button_shown "${retryButton[@]}"; then
    screenshot failed
    fail "the $1 failed (see the failed page's screenshot)"
  fi
  say "complete page"
  screenshot complete
}

part_install() {
  licence_and_sign_in
  say "selection page: ticking products"
  wait_until "the selection page" selection_shown
  tick_products
  wait_until "Download & Install to unlock" button_shown "${actionButton[@]}"
  screenshot selection
  say "selection page: Download & Install"
  click_button "${actionButton[@]}"
  download_page install
  say "download page: Install"
  click_button "${downloadDoneButton[@]}"
  installation_page installation "${downloadDoneButton[@]}"
}

part_export() {
  say "complete page: Build Another"
  click_button "${buildAnotherButton[@]}"
  wait_until "the selection page" button_shown "${actionButton[@]}"
  say "selection page: Download/Export for Mac"
  click "${exportRadio[@]}"
  click "${macRadio[@]}"
  wait_until "Download & Export" button_shown "${actionButton[@]}"
  screenshot export-selection
  say "selection page: Download & Export"
  click_button "${actionButton[@]}"
  download_page export
  say "download page: Save As"
  click_button "${downloadDoneButton[@]}"
  choose_file "Export product installer..." "$1" save
  installation_page export "${downloadDoneButton[@]}"
}

part_import() {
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

part_exit() {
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
  install) part_install; shift ;;
  export | import)
    [ $# -ge 2 ] || fail "$1 needs a file"
    "part_$1" "$2"
    shift 2
    ;;
  exit) part_exit; shift ;;
  *) fail "no part \"$1\"" ;;
  esac
done
say "done"
