#!/usr/bin/env bash
# End-to-end run of the certificate and signature commands of varmet-cli:
# import into a fresh store, list, sign by serial (password file) and by PFX (password on
# standard input), verify with the tool and with the xmlsec1 command, and refuse a tampered file.
# usage: certificado_xml.sh VARMET_CLI SOURCE_DIR BINARY_DIR
set -euo pipefail
CLI=$1 SRC=$2 BIN=$3
CERTS=$BIN/tests/certificados-v2
"$SRC/tests/support/gerar-certificados-teste.sh" "$CERTS"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export VARMET_CERTSTORE=$TMP/loja
XML=$SRC/tests/engine/dados/mdfe-exemplo.xml
falha() { echo "FALHOU: $*" >&2; exit 1; }

"$CLI" certificado importar "$CERTS/empresa.pfx" --senha-arquivo "$CERTS/senha.txt" >"$TMP/importar.txt"
grep -q '^Série: 008A1B2C3D4E5F6071$' "$TMP/importar.txt" || falha "importar: $(cat "$TMP/importar.txt")"
grep -rq 'ENCRYPTED PRIVATE KEY' "$VARMET_CERTSTORE" || falha "chave guardada sem cifra"

"$CLI" certificado listar >"$TMP/listar.txt"
grep -q $'^008A1B2C3D4E5F6071\tEMPRESA TESTE LTDA\t11222333000181\tAC VARMET TESTE\t' "$TMP/listar.txt" \
    || falha "listar: $(cat "$TMP/listar.txt")"

"$CLI" xml assinar "$XML" --certificado "00 8A1B 2C3D 4E5F 6071" --senha-arquivo "$CERTS/senha.txt" >"$TMP/a.xml"
xmlsec1 --verify --trusted-pem "$CERTS/ca.pem" --id-attr:Id infMDFe "$TMP/a.xml" >/dev/null 2>&1 \
    || falha "xmlsec1 recusou a assinatura pela série"
xmllint --noout --schema "$BIN/bin/Schemas/mdfe_v3.00.xsd" "$TMP/a.xml" 2>/dev/null || falha "schema"

"$CLI" xml assinar "$XML" --pfx "$CERTS/empresa.pfx" <"$CERTS/senha.txt" >"$TMP/b.xml"
"$CLI" xml verificar "$TMP/b.xml" --ca "$CERTS/ca.pem" >"$TMP/verificar.txt"
grep -q '^Assinatura válida.$' "$TMP/verificar.txt" || falha "verificar: $(cat "$TMP/verificar.txt")"
grep -q '^CNPJ: 11222333000181$' "$TMP/verificar.txt" || falha "signatário: $(cat "$TMP/verificar.txt")"

sed 's/1500.00/9500.00/' "$TMP/b.xml" >"$TMP/c.xml"
set +e
"$CLI" xml verificar "$TMP/c.xml" >"$TMP/alterado.txt"
status=$?
"$CLI" xml assinar "$XML" --pfx "$CERTS/empresa.pfx" <<<"senha-errada" >/dev/null 2>"$TMP/senha.txt"
status_senha=$?
"$CLI" xml assinar "$XML" --pfx "$CERTS/empresa.pfx" --senha-arquivo "$CERTS/senha.txt" --senha varmet-teste \
    >/dev/null 2>&1
status_opcao=$?
set -e
[[ $status == 1 ]] || falha "documento alterado aceito (status $status)"
grep -q '^Assinatura inválida' "$TMP/alterado.txt" || falha "alterado: $(cat "$TMP/alterado.txt")"
[[ $status_senha == 2 ]] && grep -q 'Senha do certificado inválida.' "$TMP/senha.txt" || falha "senha errada"
[[ $status_opcao == 2 ]] || falha "opção desconhecida (--senha) aceita (status $status_opcao)"
