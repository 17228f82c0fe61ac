#!/usr/bin/env bash
# Regenerates the test CA and the server certificate the fakes serve HTTPS
# with (127.0.0.1, ::1 and localhost), valid from 2020 to 2120: tests must
# not start failing on a date, nor on a machine whose clock is behind.
# Nothing here is a secret.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=20200101000000Z
end=21200101000000Z
cat > "$work/ca.cnf" <<CNF
[ca]
default_ca = test_ca
[test_ca]
dir = $work
database = $work/index.txt
new_certs_dir = $work
serial = $work/serial
default_md = sha256
policy = any
copy_extensions = none
[any]
commonName = supplied
[ca_ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server_ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,IP:::1,DNS:localhost
authorityKeyIdentifier = keyid
CNF
touch "$work/index.txt"
echo 1000 > "$work/serial"
openssl req -new -newkey rsa:2048 -nodes -keyout test_ca_key.pem -out "$work/ca.csr" -subj "/CN=Vynoa Test CA"
openssl ca -batch -notext -config "$work/ca.cnf" -selfsign -keyfile test_ca_key.pem -in "$work/ca.csr" \
  -out test_ca.pem -startdate "$start" -enddate "$end" -extensions ca_ext
openssl req -new -newkey rsa:2048 -nodes -keyout server_key.pem -out "$work/server.csr" -subj "/CN=127.0.0.1"
openssl ca -batch -notext -config "$work/ca.cnf" -cert test_ca.pem -keyfile test_ca_key.pem \
  -in "$work/server.csr" -out server_cert.pem -startdate "$start" -enddate "$end" -extensions server_ext
