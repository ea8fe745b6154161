#!/usr/bin/env bash
# Makes a local CA and a server certificate for "localhost" and 127.0.0.1 signed by it, plus a
# second CA that signs nothing (for tests that expect an untrusted server). Writes into FOLDER:
#   ca.pem, ca.key, server.pem, server.key, untrusted-ca.pem
# Existing files are kept, so repeated set-ups reuse them.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 FOLDER" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
cd "$out"
if [ -s ca.pem ] && [ -s server.pem ] && [ -s server.key ] && [ -s untrusted-ca.pem ]; then
  exit 0
fi
umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -sha256 -subj "/CN=OV Stand-in Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -sha256 -subj "/CN=OV Untrusted Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/untrusted-ca.key" -out "$work/untrusted-ca.pem" 2>/dev/null

openssl req -new -newkey rsa:2048 -nodes -sha256 -subj "/CN=localhost" \
  -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
cat > "$work/server.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -days 825 -sha256 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

mv "$work/ca.key" "$work/ca.pem" "$work/server.key" "$work/server.pem" "$work/untrusted-ca.pem" .
chmod 644 ca.pem server.pem untrusted-ca.pem
