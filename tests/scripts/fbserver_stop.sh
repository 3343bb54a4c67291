#!/usr/bin/env bash
# "scripts/fbserver stop" ends the guard it started and that guard's server, by their process
# ids, and leaves alone a server it did not start. Stand-ins named fbguard and firebird play the
# two processes (the guard writes its server's id into the pid file, as fbguard does).
# usage: fbserver_stop.sh SOURCE_DIR
set -euo pipefail
FBSERVER=$1/scripts/fbserver
TMP=$(mktemp -d)
STARTED=()
cleanup() {
    for pid in "${STARTED[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$TMP"
}
trap cleanup EXIT
falha() { echo "FALHOU: $*" >&2; exit 1; }
vivo() { kill -0 "$1" 2>/dev/null; }

mkdir -p "$TMP/bin"
cat >"$TMP/bin/firebird" <<'SERVER'
#!/bin/bash
while true; do sleep 0.1; done
SERVER
cat >"$TMP/bin/fbguard" <<'GUARD'
#!/bin/bash
# fbguard -daemon -forever -pidfile FILE
"$(dirname "$0")/firebird" &
server=$!
echo -n "$server" >"$4"
trap 'kill $server; wait $server; exit 0' TERM
while true; do sleep 0.1; done
GUARD
chmod +x "$TMP/bin/firebird" "$TMP/bin/fbguard"

# Starts a stand-in guard writing PIDFILE; sets GUARD and SERVER.
guarda() {
    "$TMP/bin/fbguard" -daemon -forever -pidfile "$1" </dev/null >/dev/null 2>&1 &
    GUARD=$!
    disown "$GUARD"
    STARTED+=("$GUARD")
    for _ in $(seq 1 50); do [[ -s $1 ]] && break; sleep 0.1; done
    SERVER=$(cat "$1")
    STARTED+=("$SERVER")
}

# The guard started with this run folder's pid file: both end, the pid file goes.
mkdir -p "$TMP/nosso"
guarda "$TMP/nosso/fbguard.pid"
VARMET_FB_RUN_DIR=$TMP/nosso "$FBSERVER" stop
for _ in $(seq 1 50); do vivo "$GUARD" || vivo "$SERVER" || break; sleep 0.1; done
vivo "$GUARD" && falha "the guard is still running"
vivo "$SERVER" && falha "the server is still running"
[[ -e $TMP/nosso/fbguard.pid ]] && falha "the pid file was left behind"

# A server whose guard was started with another pid file (another run, the package's own) is
# not this script's to stop, even when its id is in our pid file.
mkdir -p "$TMP/outro" "$TMP/alheio"
guarda "$TMP/outro/fbguard.pid"
cp "$TMP/outro/fbguard.pid" "$TMP/alheio/fbguard.pid"
VARMET_FB_RUN_DIR=$TMP/alheio "$FBSERVER" stop 2>/dev/null
sleep 0.3
vivo "$GUARD" || falha "stopped a guard it did not start"
vivo "$SERVER" || falha "stopped a server it did not start"

# A pid file naming a process that is gone is only removed.
echo -n 2147483646 >"$TMP/alheio/fbguard.pid"
VARMET_FB_RUN_DIR=$TMP/alheio "$FBSERVER" stop
[[ -e $TMP/alheio/fbguard.pid ]] && falha "the stale pid file was left behind"
echo "ok"
