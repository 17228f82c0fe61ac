#!/usr/bin/env bash
# Makes the test CA and a server certificate it signs for the loopback fakes
# (127.0.0.1, ::1 and localhost), both valid for ten years from now:
#
#   make_test_tls.sh <openssl> <output folder>
#
# writes test_ca.pem, server_cert.pem and server_key.pem. The CA's key is
# thrown away, so nothing else can ever be signed with it. The three files
# appear together or not at all. Nothing here is a secret.
set -euo pipefail
openssl=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/server.ext" <<EXT
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,IP:::1,DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT

"$openssl" req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Vynoa Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca_key.pem" -out "$work/test_ca.pem" 2>/dev/null
"$openssl" req -new -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$work/server_key.pem" -out "$work/server.csr" 2>/dev/null
"$openssl" x509 -req -in "$work/server.csr" -CA "$work/test_ca.pem" -CAkey "$work/ca_key.pem" \
  -set_serial 4096 -days 3650 -extfile "$work/server.ext" -out "$work/server_cert.pem" 2>/dev/null

mkdir -p "$out"
for name in test_ca.pem server_key.pem server_cert.pem; do
  cp "$work/$name" "$out/.$name.new"
done
for name in test_ca.pem server_key.pem server_cert.pem; do
  mv -f "$out/.$name.new" "$out/$name"
done
