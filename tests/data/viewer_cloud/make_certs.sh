#!/bin/sh
# Makes the test-only certificates of the fake kit cloud: a test authority and a server
# certificate for 127.0.0.1 signed by it, plus a second authority with its own server
# certificate that the client must refuse. Keys are for the tests only.
set -e
cd "$(dirname "$0")"
days=36500
for who in test rogue; do
  openssl ecparam -name prime256v1 -genkey -noout -out ${who}_ca.key
  openssl req -x509 -new -key ${who}_ca.key -sha256 -days $days -subj "/CN=Lintel ${who} kit cloud CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" -out ${who}_ca.pem
  openssl ecparam -name prime256v1 -genkey -noout -out ${who}_server.key
  openssl req -new -key ${who}_server.key -subj "/CN=127.0.0.1" -out ${who}_server.csr
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n' > ${who}_ext.cnf
  openssl x509 -req -in ${who}_server.csr -CA ${who}_ca.pem -CAkey ${who}_ca.key -CAcreateserial -sha256 \
    -days $days -extfile ${who}_ext.cnf -out ${who}_server.pem
  rm -f ${who}_server.csr ${who}_ext.cnf ${who}_ca.srl ${who}_ca.key
done
