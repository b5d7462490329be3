#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command beside a throwaway PostgreSQL cluster from Debian's postgresql package:
# its own temporary folder, a Unix socket only (no TCP port), run by an unprivileged user
# when started as root. PLANORAMA_PG_URI names its empty database for the tests; the
# cluster is stopped and removed whatever the command's outcome.
#   tools/serveur_pg.sh ctest --test-dir build --output-on-failure
set -e
[ $# -gt 0 ] || { echo "usage: $0 command [arguments...]" >&2; exit 2; }
BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ ! -x "$BIN/initdb" ]; then
    echo "serveur_pg.sh: PostgreSQL server missing (tools/dependances.sh installs it)" >&2
    exit 1
fi

DOSSIER=$(mktemp -d "${TMPDIR:-/tmp}/planorama-pg.XXXXXX")
PROPRIETAIRE=$(id -un)
EN=""
if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root.
    PROPRIETAIRE=nobody
    chown "$PROPRIETAIRE" "$DOSSIER"
    EN="runuser -u $PROPRIETAIRE --"
fi

arreter() {
    $EN "$BIN/pg_ctl" -D "$DOSSIER/donnees" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$DOSSIER"
}
trap arreter EXIT
trap 'exit 130' INT TERM

$EN "$BIN/initdb" -D "$DOSSIER/donnees" -U "$PROPRIETAIRE" --auth=trust -E UTF8 \
    --locale=C.UTF-8 >"$DOSSIER/initdb.log" 2>&1 || { cat "$DOSSIER/initdb.log" >&2; exit 1; }
$EN "$BIN/pg_ctl" -D "$DOSSIER/donnees" -l "$DOSSIER/serveur.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$DOSSIER' -c fsync=off" start >/dev/null \
    || { cat "$DOSSIER/serveur.log" >&2; exit 1; }
$EN "$BIN/createdb" -h "$DOSSIER" -U "$PROPRIETAIRE" planorama

PLANORAMA_PG_URI="postgresql:///planorama?host=$DOSSIER&user=$PROPRIETAIRE"
export PLANORAMA_PG_URI
echo "serveur_pg.sh: PLANORAMA_PG_URI=$PLANORAMA_PG_URI"
set +e
"$@"
exit $?
