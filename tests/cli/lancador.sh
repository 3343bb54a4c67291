#!/usr/bin/env bash
# varmet-cli is a launcher: "ajuda" and usage errors are answered without loading the command
# module or the heavy libraries, the module is loaded (from the executable's own folder, never
# from the current one) only to run a command, and a missing or foreign module is reported in
# Portuguese with status 2.
# usage: lancador.sh VARMET_CLI NOME_DO_MODULO COMPILADOR_C
set -euo pipefail
CLI=$1 MODULO=$2 CC=$3
BIN=$(dirname "$CLI")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
falha() { echo "FALHOU: $*" >&2; exit 1; }
CHAVE=31210323259427000104580260000000051876827167
PESADAS='curl|xml2|xmlsec|xslt|fbclient|libssl|libcrypto|p11|Qt6|zip'

# roda SAIDA STATUS_ESPERADO COMANDO...: stdout in SAIDA.out, stderr in SAIDA.err.
roda() {
    local saida=$1 esperado=$2 status=0
    shift 2
    "$@" >"$saida.out" 2>"$saida.err" || status=$?
    [[ $status == "$esperado" ]] || falha "$* terminou com $status (esperado $esperado): $(cat "$saida.err")"
}

# The executable asks the loader for no heavy library.
readelf -d "$CLI" | grep NEEDED >"$TMP/needed.txt"
if grep -Ei "$PESADAS" "$TMP/needed.txt"; then falha "o lançador liga bibliotecas pesadas"; fi

# What the loader maps for each command (LD_DEBUG=libs reports every library it loads); the
# command that runs shows that the report does name the module and its libraries.
roda "$TMP/ajuda" 0 env LD_DEBUG=libs "$CLI" ajuda
grep -q '^  chave validar ' "$TMP/ajuda.out" || falha "ajuda: $(cat "$TMP/ajuda.out")"
roda "$TMP/desconhecido" 2 env LD_DEBUG=libs "$CLI" nada
grep -q '^varmet-cli: comando desconhecido: nada$' "$TMP/desconhecido.err" || falha "desconhecido"
roda "$TMP/vazio" 2 env LD_DEBUG=libs "$CLI"
for caso in ajuda desconhecido vazio; do
    if grep -Ei "calling init: .*($MODULO|$PESADAS)" "$TMP/$caso.err"; then
        falha "$caso carregou o módulo ou uma biblioteca pesada"
    fi
done
roda "$TMP/chave" 0 env LD_DEBUG=libs "$CLI" chave validar "$CHAVE"
grep -q "calling init: .*$MODULO" "$TMP/chave.err" || falha "o comando não carregou o módulo"
grep -Eq "calling init: .*fbclient" "$TMP/chave.err" || falha "o comando não carregou as bibliotecas do módulo"
# libcurl comes only with the HTTPS and mail code, when first used.
if grep -E "calling init: .*curl" "$TMP/chave.err"; then falha "chave validar carregou a libcurl"; fi

# A command starts the launcher once more with glibc's huge-page tunable added to what the
# user set (each start initialises libc once), and not again after that; a GLIBC_TUNABLES that
# already names the tunable is the user's choice and is kept, without the second start.
inicios() { grep -c "calling init: .*/libc\.so" "$1"; }
[[ $(inicios "$TMP/chave.err") == 2 ]] || falha "o comando não reiniciou uma vez: $(inicios "$TMP/chave.err")"
roda "$TMP/ajuste" 0 env GLIBC_TUNABLES=glibc.malloc.perturb=0 LD_DEBUG=libs "$CLI" chave validar "$CHAVE"
[[ $(inicios "$TMP/ajuste.err") == 2 ]] || falha "com outro ajuste: $(inicios "$TMP/ajuste.err") inícios"
grep -q '^Dígito verificador: 7$' "$TMP/ajuste.out" || falha "com outro ajuste: $(cat "$TMP/ajuste.out")"
roda "$TMP/desligado" 0 env GLIBC_TUNABLES=glibc.malloc.hugetlb=0 LD_DEBUG=libs "$CLI" chave validar "$CHAVE"
[[ $(inicios "$TMP/desligado.err") == 1 ]] || falha "com o ajuste do usuário: $(inicios "$TMP/desligado.err") inícios"
cmp -s "$TMP/desligado.out" "$TMP/ajuste.out" || falha "saída difere sem páginas grandes"

# Found through the executable's real path: a link elsewhere runs the commands.
mkdir "$TMP/link"
ln -s "$(cd "$BIN" && pwd)/$(basename "$CLI")" "$TMP/link/varmet-cli"
roda "$TMP/link" 0 "$TMP/link/varmet-cli" chave validar "$CHAVE"
grep -q '^Dígito verificador: 7$' "$TMP/link.out" || falha "pelo link: $(cat "$TMP/link.out")"

# A launcher without its module: "ajuda" still answers; a command says what is missing, even
# when the current folder (or LD_LIBRARY_PATH) holds a module.
mkdir "$TMP/so"
cp "$CLI" "$TMP/so/varmet-cli"
roda "$TMP/so-ajuda" 0 "$TMP/so/varmet-cli" ajuda
cmp -s "$TMP/so-ajuda.out" "$TMP/ajuda.out" || falha "ajuda sem o módulo difere"
(cd "$BIN" && roda "$TMP/sem" 2 env LD_LIBRARY_PATH="$BIN" "$TMP/so/varmet-cli" chave validar "$CHAVE")
[[ ! -s "$TMP/sem.out" ]] || falha "saída sem o módulo: $(cat "$TMP/sem.out")"
grep -q "^varmet-cli: não foi possível carregar os comandos: o arquivo \"$TMP/so/$MODULO\" não existe.$" "$TMP/sem.err" \
    || falha "sem o módulo: $(cat "$TMP/sem.err")"
grep -q "^O arquivo $MODULO deve estar na pasta do varmet-cli, da mesma instalação.$" "$TMP/sem.err" \
    || falha "sem o módulo: $(cat "$TMP/sem.err")"

# A damaged file and a library of something else in its place.
echo "não é uma biblioteca" >"$TMP/so/$MODULO"
roda "$TMP/quebrado" 2 "$TMP/so/varmet-cli" chave validar "$CHAVE"
grep -q "^varmet-cli: não foi possível carregar os comandos: não foi possível carregar \"$TMP/so/$MODULO\": " \
    "$TMP/quebrado.err" || falha "módulo quebrado: $(cat "$TMP/quebrado.err")"
echo 'int outra_coisa(void) { return 0; }' >"$TMP/outra.c"
"$CC" -shared -fPIC -o "$TMP/so/$MODULO" "$TMP/outra.c"
roda "$TMP/alheio" 2 "$TMP/so/varmet-cli" chave validar "$CHAVE"
grep -q "não é o módulo de comandos desta versão (falta varmet_cli_executar_v1).$" "$TMP/alheio.err" \
    || falha "módulo alheio: $(cat "$TMP/alheio.err")"
echo ok
