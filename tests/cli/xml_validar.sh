#!/usr/bin/env bash
# End-to-end run of "varmet-cli xml validar": a signed manifest passes schemas, signature and the
# business rules of its state and environment; each failure is printed with its message and
# makes the exit status 1.
# usage: xml_validar.sh VARMET_CLI SOURCE_DIR BINARY_DIR
set -euo pipefail
CLI=$1 SRC=$2 BIN=$3
CERTS=$BIN/tests/certificados-v1
"$SRC/tests/support/gerar-certificados-teste.sh" "$CERTS"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
XML=$SRC/tests/engine/dados/mdfe-exemplo.xml
SCHEMAS=$BIN/bin/Schemas
falha() { echo "FALHOU: $*" >&2; exit 1; }

# validar ARQUIVO SAIDA_ESPERADA ARGS... : runs the command, checks the status, keeps the output.
validar() {
    local esperado=$1
    shift
    set +e
    "$CLI" xml validar "$@" --schemas "$SCHEMAS" >"$TMP/saida.txt" 2>&1
    local status=$?
    set -e
    [[ $status == "$esperado" ]] || falha "status $status (esperado $esperado) para $*: $(cat "$TMP/saida.txt")"
}
tem() { grep -qF -- "$1" "$TMP/saida.txt" || falha "falta \"$1\" em: $(cat "$TMP/saida.txt")"; }

"$CLI" xml assinar "$XML" --pfx "$CERTS/empresa.pfx" --senha-arquivo "$CERTS/senha.txt" >"$TMP/assinado.xml"

validar 0 "$TMP/assinado.xml" --regras --uf SP --ambiente 2
tem "MDF-e 35240311222333000181580010000001231100000010"
tem "Schema: válido."
tem "Assinatura: válida."
tem "Regras de negócio: atendidas."

validar 1 "$TMP/assinado.xml" --regras --uf MG --ambiente 1
tem "Erro(s) nas Regras de negócios do Manifesto: 123"
tem "252-Rejeição: Tipo do ambiente do MDF-e difere do ambiente do Web Service"
tem "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"
tem "247-Rejeição: Sigla da UF do Emitente difere da UF do Web Service"

# Unsigned: the document schema asks for the signature; no signature to verify.
validar 1 "$XML"
tem "Falha na validação dos dados do Manifesto: 123"
grep -q "Assinatura" "$TMP/saida.txt" && ! grep -q "Signature" "$TMP/saida.txt" && falha "assinatura conferida sem existir"

sed 's/1500.00/9500.00/' "$TMP/assinado.xml" >"$TMP/alterado.xml"
validar 1 "$TMP/alterado.xml"
tem "Schema: válido."
tem "Falha na validação da assinatura do Manifesto: 123"

validar 2 "$TMP/assinado.xml" --regras --uf XX --ambiente 2
tem "UF inválida: XX"
validar 1 "$SRC/tests/engine/servidor_smtp_teste.py"
tem "Nenhum MDF-e encontrado no arquivo"
validar 2 "$TMP/assinado.xml" --regras --uf SP
tem "uso: varmet-cli xml validar"
