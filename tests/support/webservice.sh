#!/usr/bin/env bash
# Starts and stops the stand-in web service for the tests (the ctest fixture "webservice").
#
#   webservice.sh start STATE_DIR SERVICE_PROGRAM MAKE_CERTS_SCRIPT [CATALOGUE_DIR [PACE]]
#   webservice.sh stop STATE_DIR
#
# start makes the certificates (STATE_DIR/certs), an empty folder of static files
# (STATE_DIR/files), runs the service in the background (log: STATE_DIR/webservice.log) and, once
# it listens, writes STATE_DIR/webservice.env with one "key=value" a line:
#   port, host ("localhost:<port>"), ca, untrusted_ca, cert, key, files, log, pid, catalogue
# With CATALOGUE_DIR (the generated sample catalogue) the service serves it too; when that
# folder holds no catalogue.json yet (not built), the service runs without it and catalogue=
# stays empty. With PACE the service sends every package file at about PACE bytes a second.
# A service still running from an earlier start is stopped first.
set -euo pipefail

# The service outlives the shell that started it, so once stopped it may stay a zombie for a
# while; that counts as gone.
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

stop_service() {
  local state=$1
  [ -f "$state/pid" ] || return 0
  local pid
  pid=$(cat "$state/pid")
  rm -f "$state/webservice.env"
  # Only our own service: the id may have been reused since.
  if running "$pid" && ps -o args= -p "$pid" | grep -qF -- "--port-file $state/port"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      running "$pid" || break
      sleep 0.1
    done
    if running "$pid"; then
      echo "webservice: $pid did not stop on SIGTERM" >&2
      kill -KILL "$pid" 2>/dev/null || true
      rm -f "$state/pid"
      return 1
    fi
  fi
  rm -f "$state/pid"
}

case "${1:-}" in
start)
  [ $# -ge 4 ] && [ $# -le 6 ] || { echo "usage: $0 start STATE_DIR SERVICE_PROGRAM MAKE_CERTS_SCRIPT [CATALOGUE_DIR [PACE]]" >&2; exit 2; }
  state=$2 program=$3 makeCerts=$4 catalogue=${5:-} pace=${6:-}
  catalogueArgs=()
  paceArgs=()
  [ -z "$pace" ] || paceArgs=(--pace "$pace")
  if [ -n "$catalogue" ] && [ -f "$catalogue/catalogue.json" ]; then
    catalogueArgs=(--catalogue "$catalogue")
  elif [ -n "$catalogue" ]; then
    echo "webservice: no $catalogue/catalogue.json (target sample_catalogue not built); serving without it" >&2
    catalogue=
  fi
  mkdir -p "$state/files"
  stop_service "$state" || true
  bash "$makeCerts" "$state/certs"
  rm -f "$state/port"
  # Detached from ctest's pipes, or ctest would wait for the service to close them.
  setsid "$program" --cert "$state/certs/server.pem" --key "$state/certs/server.key" \
    --files "$state/files" --port-file "$state/port" "${paceArgs[@]}" "${catalogueArgs[@]}" </dev/null >"$state/webservice.log" 2>&1 &
  pid=$!
  echo "$pid" >"$state/pid"
  for _ in $(seq 100); do
    [ -s "$state/port" ] && break
    running "$pid" || { echo "webservice: the service ended:" >&2; cat "$state/webservice.log" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$state/port" ] || { echo "webservice: no port after 10 s" >&2; stop_service "$state" || true; exit 1; }
  port=$(cat "$state/port")
  cat >"$state/webservice.env.partial" <<ENV
port=$port
host=localhost:$port
ca=$state/certs/ca.pem
untrusted_ca=$state/certs/untrusted-ca.pem
cert=$state/certs/server.pem
key=$state/certs/server.key
files=$state/files
log=$state/webservice.log
pid=$pid
catalogue=$catalogue
ENV
  mv "$state/webservice.env.partial" "$state/webservice.env"
  echo "webservice: listening on 127.0.0.1:$port (pid $pid)"
  ;;
stop)
  [ $# -eq 2 ] || { echo "usage: $0 stop STATE_DIR" >&2; exit 2; }
  stop_service "$2"
  echo "webservice: stopped"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR ..." >&2
  exit 2
  ;;
esac
