#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the capture of the main window that the AppStream metadata shows
# (resources/captures/fenetre-principale.png): the real program's first start under Xvfb
# and openbox, walked by tools/essai_xvfb.sh, on a copy of the build folder whose empty
# database holds a few communes; once the main window shows, a checker's name, a commune
# and a plan number are typed into it and the window alone is captured.
#
#   tools/capture_ecran.sh [build/bin] [capture.png]
set -eu

racine=$(cd "$(dirname "$0")/.." && pwd)

# Called back by tools/essai_xvfb.sh with the main window's id, on its display.
if [ "${1:-}" = --fenetre ]; then
    id=$2
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
    sleep 0.3
    # The date has the focus; then come the name and the commune list, whose choice moves the
    # focus to the plan number.
    xdotool key --clearmodifiers Tab
    xdotool type --delay 30 "Claire Martin"
    xdotool key --clearmodifiers Tab R
    xdotool type --delay 30 "AB1234"
    sleep 0.5
    import -window "$id" "$PLANORAMA_CAPTURE_FICHIER"
    exit 0
fi

source_bin=${1:-$racine/build/bin}
sortie=${2:-$racine/resources/captures/fenetre-principale.png}

for outil in sqlite3 convert identify; do
    command -v "$outil" >/dev/null 2>&1 || { echo "capture_ecran: $outil missing (tools/dependances.sh)" >&2; exit 1; }
done
[ -f "$source_bin/planorama.mdb" ] || { echo "capture_ecran: no planorama.mdb in $source_bin" >&2; exit 1; }

travail=$(mktemp -d "${TMPDIR:-/tmp}/planorama-capture.XXXXXX")
trap 'rm -rf "$travail"' EXIT
cp -R "$source_bin" "$travail/bin"
rm -f "$travail/bin/planorama.ini"
sqlite3 "$travail/bin/planorama.mdb" \
    "INSERT INTO villes (numero, libelle, anomalies, nombrefolios, foliosanomalies) VALUES
     ('2A004', 'Ajaccio', 0, 0, 0), ('29019', 'Brest', 0, 0, 0), ('35238', 'Rennes', 0, 0, 0);"

PLANORAMA_CAPTURE="$racine/tools/capture_ecran.sh" PLANORAMA_CAPTURE_FICHIER="$travail/capture.png" \
    "$racine/tools/essai_xvfb.sh" "$travail/bin"

# Without the times and names ImageMagick writes: the same window gives the same file.
mkdir -p "$(dirname "$sortie")"
convert "$travail/capture.png" -strip -define png:exclude-chunks=date,time "$sortie"
echo "capture_ecran: $sortie ($(identify -format '%wx%h' "$sortie"))"
