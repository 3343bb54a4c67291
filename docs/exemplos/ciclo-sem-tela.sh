#!/usr/bin/env bash
# A manifest's whole life without a screen, against the offline authority (varmet-sefaz): a fresh
# database, the test certificate, a company and two manifests written with SQL (as an ERP would),
# then generate, send, query, include a driver and an NF-e, inform the payment, close, list, and the
# second manifest sent and cancelled.
#
# usage: ciclo-sem-tela.sh PASTA_DOS_PROGRAMAS [PASTA_DO_CODIGO]
#   PASTA_DOS_PROGRAMAS  where varmet-db, varmet-cli, varmet-sefaz and Schemas/ are (build/bin)
#   PASTA_DO_CODIGO      the checkout (for the test certificate script); default: this one
# Everything happens in a temporary folder removed at the end; exits non-zero on the first failure.
set -euo pipefail

BIN=$(cd "${1:?usage: ciclo-sem-tela.sh PASTA_DOS_PROGRAMAS [PASTA_DO_CODIGO]}" && pwd)
SRC=${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
TRABALHO=$(mktemp -d)
SEFAZ_PID=
terminar() {
    if [[ -n $SEFAZ_PID ]]; then kill "$SEFAZ_PID" 2>/dev/null || true; wait "$SEFAZ_PID" 2>/dev/null || true; fi
    rm -rf "$TRABALHO"
}
trap terminar EXIT
passo() { printf '\n== %s\n' "$*"; }

# 1. A program folder of its own (VARMET_HOME) with a fresh embedded database, and a private
#    certificate store.
export VARMET_HOME=$TRABALHO/programa VARMET_CERTSTORE=$TRABALHO/certificados
mkdir -p "$VARMET_HOME/MDFe/Dados"
cp -r "$BIN/Schemas" "$VARMET_HOME/"
(umask 077 && printf '[BANCO]\nSERVER=LOCAL\nUSER_NAME=SYSDBA\nPASSWORD=nao-usada-no-modo-local\n' \
    >"$VARMET_HOME/MDFe/Config_mdfe.ini")
passo "banco novo"
"$BIN/varmet-db" criar

# 2. The test certificate (CN=EMPRESA TESTE LTDA:11222333000181) in the user's store.
passo "certificado de teste"
bash "$SRC/tests/support/gerar-certificados-teste.sh" "$TRABALHO/teste" >/dev/null
SERIE=$("$BIN/varmet-cli" certificado importar "$TRABALHO/teste/empresa.pfx" \
    --senha-arquivo "$TRABALHO/teste/senha.txt" | sed -n 's/^Série: //p')
echo "série $SERIE"

# 3. The company and two road manifests (same truck), written with SQL.
passo "empresa e manifestos por SQL"
MANIFESTO="ID_UF_INICIAL, ID_UF_FINAL, ID_TIPO_EMITENTE, ID_MODALIDADE, ID_FORMA_EMISSAO,
    VEICULO_RNTRC, VEICULO_PLACA, VEICULO_TARA, VEICULO_UF, VEICULO_TIPO_RODADO,
    VEICULO_TIPO_CARROCERIA, TOTF_VLR_TOT_MERCADORIA, TOTF_COD_UNIDADE, TOTF_PES_BRUTO, ID_SITUACAO"
VALORES="'MG', 'RJ', 0, 0, 0, '12345678', 'ABC1D23', 8000, 'MG', 3, 2, 15000, 1, 1234.5, 'A'"
filhos() { # NUMERO CHAVE_DO_CTE
    cat <<SQL
INSERT INTO MDFE_LOCAL_CARREGAMENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_UF, ID_MUNICIPIO, DTHR)
    VALUES (1, $1, 1, 'MG', 3106200, CURRENT_TIMESTAMP);
INSERT INTO MDFE_CONDUTORES (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CPF, NOME)
    VALUES (1, $1, 1, '12345678909', 'JOAO DA SILVA');
INSERT INTO MDFE_LOCAL_DESCARREGAMENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CIDADES_UF, ID_CIDADES_IBGE)
    VALUES (1, $1, 1, 'RJ', 3304557);
INSERT INTO MDFE_CTE (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CHAVE, ID_IND_REENTREGA, ID_CIDADES_UF, ID_CIDADES_IBGE)
    VALUES (1, $1, 1, '$2', 'N', 'RJ', 3304557);
SQL
}
isql-fb -q -user SYSDBA "$VARMET_HOME/MDFe/Dados/MDFE.FDB" <<SQL
INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, NOMEFANTASIA, CNPJ, IE_ESTADUAL, ENDERECO, NUMERO, BAIRRO,
    ID_CIDADES_IBGE, ID_CIDADES_UF, CEP, TELEFONE, EMAIL, MDFE_ID_SERIE)
    VALUES (1, 'EMPRESA TESTE LTDA', 'TESTE', '11222333000181', '0623079040081', 'RUA DA BAHIA', '1000',
            'CENTRO', 3106200, 'MG', '30160-011', '3133334444', 'fiscal@teste.com.br', 1);
INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, $MANIFESTO)
    VALUES (1, 1, 1, CURRENT_TIMESTAMP, $VALORES);
$(filhos 1 31250311222333000181570010000001231000001235)
INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, $MANIFESTO)
    VALUES (1, 2, 1, CURRENT_TIMESTAMP, $VALORES);
$(filhos 2 31250311222333000181570010000001241000001240)
COMMIT;
SQL

# 4. The company's certificate and service settings (state MG, homologation).
"$BIN/varmet-cli" empresa certificado --empresa 1 --certificado "$SERIE" \
    --senha-arquivo "$TRABALHO/teste/senha.txt" --uf MG --ambiente 2

# 5. The offline authority on a free port; the directory it prints replaces the program's.
passo "varmet-sefaz"
"$BIN/varmet-sefaz" --porta 0 --estado "$TRABALHO/sefaz.json" \
    >"$VARMET_HOME/MotorMDFeServicos.ini" 2>"$TRABALHO/sefaz.log" &
SEFAZ_PID=$!
for _ in $(seq 300); do
    grep -q '^; fim do diretório do varmet-sefaz' "$VARMET_HOME/MotorMDFeServicos.ini" && break
    sleep 0.1
done
grep -q '^; fim do diretório do varmet-sefaz' "$VARMET_HOME/MotorMDFeServicos.ini"
"$BIN/varmet-cli" servico status --empresa 1

# 6. The first manifest: generate, send, query, close.
CLI=("$BIN/varmet-cli")
passo "gerar";      "${CLI[@]}" mdfe gerar 1 --serie 1 --empresa 1 >"$TRABALHO/mdfe-1.xml"
passo "enviar";     "${CLI[@]}" mdfe enviar 1 --serie 1 --empresa 1 --json
passo "consultar";  "${CLI[@]}" mdfe consultar 1 --serie 1 --empresa 1

# On the road: a second driver, an NF-e loaded after the authorisation and the payment of the
# operation (the file's payments become the manifest's once the authority registers the event).
passo "incluir condutor"
"${CLI[@]}" mdfe incluir-condutor 1 --serie 1 --empresa 1 --nome "MARIA DE SOUZA" --cpf 529.982.247-25
passo "incluir NF-e"
"${CLI[@]}" mdfe incluir-dfe 1 --serie 1 --empresa 1 --carregamento 3106200 \
    --descarga 3304557:42250323259427000104550010000005011100005010
passo "pagamento da operação"
cat >"$TRABALHO/pagamento.json" <<'JSON'
{"infPag": [{"xNome": "CONTRATANTE SA", "CNPJ": "23.259.427/0001-04", "vContrato": 1500.00,
             "indPag": "1", "tpAntecip": "0",
             "Comp": [{"tpComp": "04", "vComp": 1400.00},
                      {"tpComp": "99", "vComp": 100.00, "xComp": "CARGA E DESCARGA"}],
             "infPrazo": [{"nParcela": 1, "dVenc": "2026-01-10", "vParcela": 900.00},
                          {"nParcela": 2, "dVenc": "2026-02-10", "vParcela": 600.00}],
             "infBanc": {"codBanco": "341", "codAgencia": "0001"}}]}
JSON
"${CLI[@]}" mdfe pagamento 1 --serie 1 --empresa 1 --viagens 1 --viagem 1 --arquivo "$TRABALHO/pagamento.json" --json
passo "encerrar";   "${CLI[@]}" mdfe encerrar 1 --serie 1 --empresa 1 --json
passo "não encerrados"; "${CLI[@]}" mdfe nao-encerrados --empresa 1

# 7. The second manifest, same truck: sent once the first is closed, then cancelled.
passo "enviar o segundo"; "${CLI[@]}" mdfe enviar 2 --serie 1 --empresa 1
passo "cancelar o segundo"
"${CLI[@]}" mdfe cancelar 2 --serie 1 --empresa 1 --justificativa "Viagem desistida pelo contratante"

passo "listar"
"${CLI[@]}" mdfe listar --empresa 1 | tee "$TRABALHO/lista.txt"
grep -q $'^1\t1\tEncerrado\t' "$TRABALHO/lista.txt"
grep -q $'^2\t1\tCancelado\t' "$TRABALHO/lista.txt"

# What reached the authority was schema-valid and signed: no 215, 297 or 213 in its log.
passo "registro do varmet-sefaz"
cat "$TRABALHO/sefaz.log"
! grep -E ' (215|297|213) ' "$TRABALHO/sefaz.log"
echo "ciclo completo"
