#!/usr/bin/env bash
# Generates the certificates the tests use, at test time (no private key is kept in the
# repository):
#   ca.pem                  test certificate authority ("AC VARMET TESTE RFB v5")
#   empresa.pfx/.pem        company certificate, subject "CN=EMPRESA TESTE LTDA:11222333000181",
#                           the CNPJ also in the subject alternative name (other-name 2.16.76.1.3.3)
#   vencido.pfx/.pem        the same kind of certificate, expired ("EMPRESA VENCIDA LTDA")
#   san.pfx/.pem            company certificate whose CNPJ is only in the alternative name
#   semchave.pfx            the company certificate and the CA without any private key
#   servidor.pem/.key       TLS server certificate for 127.0.0.1 and localhost
#   servidor-outro.pem/.key TLS server certificate for another host name only
#   senha.txt               the password of the .pfx files (test data)
#
# usage: gerar-certificados-teste.sh PASTA
# The folder is filled once: a complete folder (marker file "pronto") is left as it is, and
# concurrent runs wait for each other, so every test process may call it.
set -euo pipefail

DIR=${1:?usage: gerar-certificados-teste.sh PASTA}
SENHA=varmet-teste
mkdir -p "$DIR"
exec 9>"$DIR/.lock"
flock 9
[[ -f "$DIR/pronto" ]] && exit 0

WORK=$(mktemp -d "$DIR/.tmp.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
mkdir novos
: >index.txt
# High bit set: the serial's DER form carries a leading zero byte.
echo 8A1B2C3D4E5F6071 >serial

cat >ca.cnf <<'EOF'
[ca]
default_ca = teste
[teste]
dir = .
database = ./index.txt
new_certs_dir = ./novos
serial = ./serial
default_md = sha256
policy = livre
unique_subject = no
copy_extensions = none
[livre]
countryName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[ext_ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ext_empresa]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = @san_empresa
[san_empresa]
otherName.1 = 2.16.76.1.3.4;OCTETSTRING:01011980123456789010000000000000000000000000SSPSP
otherName.2 = 2.16.76.1.3.2;OCTETSTRING:RESPONSAVEL TESTE
otherName.3 = 2.16.76.1.3.3;OCTETSTRING:${ENV::CNPJ_SAN}
otherName.4 = 2.16.76.1.3.7;OCTETSTRING:000000000000
[ext_servidor]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = ${ENV::SAN_SERVIDOR}
EOF

export CNPJ_SAN=00000000000000 SAN_SERVIDOR=IP:127.0.0.1

chave() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }

# Certificate authority, self-signed.
chave ca.key
openssl req -new -x509 -config ca.cnf -key ca.key -days 3650 -sha256 \
    -subj "/C=BR/O=ICP-Brasil/OU=Varmet Testes/CN=AC VARMET TESTE RFB v5" \
    -extensions ext_ca -out ca.pem

# emitir NOME SUBJECT EXTENSOES [INICIO FIM]
emitir() {
    local nome=$1 subj=$2 ext=$3 inicio=${4:-} fim=${5:-}
    chave "$nome.key"
    openssl req -new -config ca.cnf -key "$nome.key" -subj "$subj" -out "$nome.csr"
    local datas=(-days 730)
    [[ -n "$inicio" ]] && datas=(-startdate "$inicio" -enddate "$fim")
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -extensions "$ext" \
        -notext "${datas[@]}" -in "$nome.csr" -out "$nome.pem" 2>/dev/null
}

pfx() {
    openssl pkcs12 -export -inkey "$1.key" -in "$1.pem" -certfile ca.pem -name "$1" \
        -passout "pass:$SENHA" -out "$1.pfx"
}

CNPJ_SAN=11222333000181 emitir empresa \
    "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA TESTE LTDA:11222333000181" ext_empresa
CNPJ_SAN=11444777000161 emitir vencido \
    "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA VENCIDA LTDA:11444777000161" ext_empresa \
    20200101000000Z 20210101000000Z
CNPJ_SAN=45997418000153 emitir san \
    "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA SAN LTDA" ext_empresa
SAN_SERVIDOR="IP:127.0.0.1, DNS:localhost" emitir servidor "/C=BR/O=Varmet Testes/CN=127.0.0.1" ext_servidor
SAN_SERVIDOR="DNS:outro.invalid" emitir servidor-outro "/C=BR/O=Varmet Testes/CN=outro.invalid" ext_servidor

for n in empresa vencido san; do pfx "$n"; done
openssl pkcs12 -export -nokeys -in empresa.pem -certfile ca.pem -passout "pass:$SENHA" \
    -out semchave.pfx
printf '%s' "$SENHA" >senha.txt

cp ca.pem empresa.pfx empresa.pem vencido.pfx vencido.pem san.pfx san.pem semchave.pfx \
    servidor.pem servidor.key servidor-outro.pem servidor-outro.key senha.txt "$DIR/"
chmod 600 "$DIR"/*.key "$DIR"/*.pfx
touch "$DIR/pronto"
