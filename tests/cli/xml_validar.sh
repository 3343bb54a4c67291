#!/usr/bin/env bash
# End-to-end run of "varmet-cli xml validar": a signed manifest passes schemas, signature and the
# business rules of its state and environment; each failure is printed with its message and
# makes the exit status 1. Documents of other issuers are recognised by element name. Then
# "xml reescrever" keeps a signature only while the signed part comes out the same.
# usage: xml_validar.sh VARMET_CLI SOURCE_DIR BINARY_DIR
set -euo pipefail
CLI=$1 SRC=$2 BIN=$3
CERTS=$BIN/tests/certificados-v2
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
[[ $(cat "$TMP/saida.txt") == "Documento válido" ]] || falha "saída: $(cat "$TMP/saida.txt")"

# Offline commands never map libcurl (the HTTPS and mail code load it when first used); the
# loader's report (LD_DEBUG=files) does name the libraries these commands use.
for comando in "xml validar $TMP/assinado.xml --schemas $SCHEMAS" \
               "xml assinar $XML --pfx $CERTS/empresa.pfx --senha-arquivo $CERTS/senha.txt"; do
    # shellcheck disable=SC2086 # the words of the command
    LD_DEBUG=files "$CLI" $comando >/dev/null 2>"$TMP/carga.txt" || falha "$comando: $(tail -3 "$TMP/carga.txt")"
    grep -q "file=libxmlsec1" "$TMP/carga.txt" || falha "$comando: relatório do carregador sem as bibliotecas"
    if grep "file=libcurl" "$TMP/carga.txt"; then falha "$comando carregou a libcurl"; fi
done

# The same manifest authorised (wrapped with its protocol) passes too.
{
    printf '<mdfeProc versao="3.00" xmlns="http://www.portalfiscal.inf.br/mdfe">'
    sed 's/^<?xml[^>]*>//' "$TMP/assinado.xml"
    printf '<protMDFe versao="3.00"><infProt><tpAmb>2</tpAmb><verAplic>SVRS20240315</verAplic>'
    printf '<chMDFe>35240311222333000181580010000001231100000010</chMDFe>'
    printf '<dhRecbto>2024-03-15T10:25:00-03:00</dhRecbto><nProt>935240000000001</nProt>'
    printf '<digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><cStat>100</cStat>'
    printf '<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe></mdfeProc>'
} >"$TMP/proc.xml"
validar 0 "$TMP/proc.xml" --regras --uf SP --ambiente 2
tem "Documento válido"

validar 1 "$TMP/assinado.xml" --regras --uf MG --ambiente 1
tem "Erro(s) nas Regras de negócios do Manifesto: 123"
tem "252-Rejeição: Tipo do ambiente do MDF-e difere do ambiente do Web Service"
tem "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"
tem "247-Rejeição: Sigla da UF do Emitente difere da UF do Web Service"

# Unsigned: the document schema asks for the signature; there is no signature to verify.
validar 1 "$XML"
tem "Falha na validação dos dados do Manifesto: 123"
grep -q "assinatura do Manifesto" "$TMP/saida.txt" && falha "assinatura conferida sem existir"

sed 's/1500.00/9500.00/' "$TMP/assinado.xml" >"$TMP/alterado.xml"
validar 1 "$TMP/alterado.xml"
[[ $(head -1 "$TMP/saida.txt") == "Falha na validação da assinatura do Manifesto: 123" ]] \
    || falha "alterado: $(cat "$TMP/saida.txt")"

validar 2 "$TMP/assinado.xml" --regras --uf XX --ambiente 2
tem "UF inválida: XX"
validar 2 "$SRC/tests/cli/dados/evento_encerramento.xml" --regras --uf SP --ambiente 2
tem "--regras vale apenas para MDF-e"
validar 2 "$TMP/assinado.xml" --regras --uf SP
tem "uso: varmet-cli xml validar"

# Other issuers: a modal element declaring its namespace again (the signature still holds) and a
# modal element with a prefix of its own (signed as it stands) are valid documents.
NS=http://www.portalfiscal.inf.br/mdfe
sed "s|<rodo>|<rodo xmlns=\"$NS\">|" "$TMP/assinado.xml" >"$TMP/modal_ns.xml"
validar 0 "$TMP/modal_ns.xml"
tem "Documento válido"
sed -e "s|<rodo>|<m:rodo xmlns:m=\"$NS\">|" -e 's|</rodo>|</m:rodo>|' "$XML" >"$TMP/modal_prefixo_sem.xml"
"$CLI" xml assinar "$TMP/modal_prefixo_sem.xml" --pfx "$CERTS/empresa.pfx" \
    --senha-arquivo "$CERTS/senha.txt" >"$TMP/modal_prefixo.xml"
validar 0 "$TMP/modal_prefixo.xml" --regras --uf SP --ambiente 2
tem "Documento válido"

# reescrever: what comes out the same keeps its signature (and stays valid)...
reescrever() {
    local esperado=$1
    shift
    set +e
    "$CLI" xml reescrever "$@" >"$TMP/reescrito.xml" 2>"$TMP/erro.txt"
    local status=$?
    set -e
    [[ $status == "$esperado" ]] || falha "reescrever: status $status (esperado $esperado): $(cat "$TMP/erro.txt")"
}
# (The example's NF-e key fails its check digit: an alert, hence status 1.)
reescrever 1 "$TMP/modal_ns.xml"
grep -q "<Signature" "$TMP/reescrito.xml" || falha "assinatura perdida ao reescrever"
grep -q "assinatura original foi retirada" "$TMP/erro.txt" && falha "assinatura retirada sem mudança"
validar 0 "$TMP/reescrito.xml"
# ...what changes in canonical form (here the modal's prefix goes away) loses it, and says so.
reescrever 1 "$TMP/modal_prefixo.xml"
grep -q "<Signature" "$TMP/reescrito.xml" && falha "assinatura antiga mantida num documento alterado"
grep -qF "a assinatura original foi retirada" "$TMP/erro.txt" || falha "aviso ausente: $(cat "$TMP/erro.txt")"
grep -q "<rodo><veicTracao>" "$TMP/reescrito.xml" || falha "modal não reescrito: $(cat "$TMP/reescrito.xml")"
