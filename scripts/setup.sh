#!/usr/bin/env bash
# Installs every system package the project needs. Idempotent and quiet when all is present.
# Right after a machine boots the system's own package run may hold apt's locks: apt-get install
# waits up to ten minutes for dpkg's lock; apt-get update does not wait for the lists' lock, so it
# is tried again every 20 s, ten times, before set-up gives up.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The fonts come from the npm registry; a machine that has no npm of its own gets Debian's.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_options=(-o DPkg::Lock::Timeout=600)
  attempts=10
  for attempt in $(seq "$attempts"); do
    "${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -qq && break
    if [ "$attempt" -eq "$attempts" ]; then
      echo "setup: apt-get update failed $attempts times; check the package sources and the network" >&2
      exit 1
    fi
    echo "setup: apt-get update failed, trying again in 20 s ($attempt of $attempts)" >&2
    sleep 20
  done
  if ! "${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    echo "setup: apt-get could not install ${missing[*]}" >&2
    exit 1
  fi
fi

if [ -x "$here/fonts.sh" ]; then
  "$here/fonts.sh"
fi
