#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program on a virtual X server with a window manager, walks the first
# start to the main window, starts it a second time, goes back out, and checks the INI file
# it leaves. What offscreen
# tests cannot see (a real window manager, the windows' real order) is seen here.
#
#   tools/essai_xvfb.sh [build/bin]
#
# With PLANORAMA_CAPTURE set to a command, the command runs with "--fenetre" and the main
# window's id once the window shows (tools/capture_ecran.sh).
#
# The program runs from a copy of the folder, with a HOME and XDG folders of its own: the
# user's settings and the build folder stay untouched. Exit status 0 when every step passed;
# on a failure (or with PLANORAMA_GARDER set) the work folder (screenshots of each step,
# logs) is kept and named.
set -eu

racine=$(cd "$(dirname "$0")/.." && pwd)
source_bin=${1:-$racine/build/bin}
attente=${PLANORAMA_ATTENTE:-20} # seconds allowed for each window

for outil in Xvfb openbox xdotool import; do
    command -v "$outil" >/dev/null 2>&1 || { echo "essai_xvfb: $outil missing (tools/dependances.sh)" >&2; exit 1; }
done
[ -x "$source_bin/planorama" ] || { echo "essai_xvfb: no program in $source_bin" >&2; exit 1; }

travail=$(mktemp -d "${TMPDIR:-/tmp}/planorama-xvfb.XXXXXX")
mkdir -p "$travail/home/.config" "$travail/home/.local/share" "$travail/home/.cache" "$travail/run"
chmod 700 "$travail/run"
cp -R "$source_bin" "$travail/bin"
rm -f "$travail/bin/planorama.ini"

pid_x="" pid_wm="" pid_prog="" pid_seconde="" reussi=0
finir() {
    for p in $pid_seconde $pid_prog $pid_wm $pid_x; do
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [ "$reussi" -eq 1 ] && [ -z "${PLANORAMA_GARDER:-}" ]; then
        rm -rf "$travail"
    else
        [ "$reussi" -eq 1 ] || echo "essai_xvfb: FAILED" >&2
        echo "essai_xvfb: work folder kept: $travail" >&2
    fi
}
trap finir EXIT
trap 'exit 1' INT TERM

echec() {
    echo "essai_xvfb: $*" >&2
    import -window root "$travail/echec.png" 2>/dev/null || true
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "  window $w: $(xdotool getwindowname "$w" 2>/dev/null)" >&2
    done
    exit 1
}

# A free display: the server picks its number and writes it on descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$travail/affichage" \
    >"$travail/xvfb.log" 2>&1 &
pid_x=$!
n=0
while [ ! -s "$travail/affichage" ]; do
    n=$((n + 1)); [ $n -le 100 ] || echec "Xvfb did not start"
    sleep 0.1
done
DISPLAY=:$(tr -d '\n' <"$travail/affichage")
export DISPLAY
export HOME="$travail/home" XDG_CONFIG_HOME="$travail/home/.config" \
    XDG_DATA_HOME="$travail/home/.local/share" XDG_CACHE_HOME="$travail/home/.cache" \
    XDG_RUNTIME_DIR="$travail/run" LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM

openbox >"$travail/openbox.log" 2>&1 &
pid_wm=$!
sleep 1

# The id of the newest visible window with this exact title (a regular expression) and an
# id above $2 (a window made after that one), once it shows.
fenetre() {
    i=0
    while [ $i -lt $((attente * 5)) ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | sort -n | tail -n 1 || true)
        if [ -n "$id" ] && [ "$id" -gt "${2:-0}" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$pid_prog" 2>/dev/null || return 1
        i=$((i + 1))
        sleep 0.2
    done
    return 1
}

# Brings the window to the front and types the keys into it.
taper() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
    sleep 0.3
    shift
    xdotool key --clearmodifiers "$@"
}

etape() {
    echo "essai_xvfb: $*"
    import -window root "$travail/$(echo "$*" | tr -c 'a-z0-9\n' '_').png" 2>/dev/null || true
}

(cd "$travail" && exec ./bin/planorama) >"$travail/programme.log" 2>&1 &
pid_prog=$!

# First start: the message about the settings to define, then the settings window with
# the proposed values, accepted as they are.
# The message comes before the splash, which stays above every window and would hide it.
id=$(fenetre PLANORAMA) || echec "no first-start message"
etape "first-start message"
taper "$id" Return
id=$(fenetre "Param.*tres") || echec "no settings window"
etape "settings window"
parametres=$id
taper "$id" alt+e
id=$(fenetre PLANORAMA "$parametres") || echec "no message once the settings are saved"
etape "settings saved"
taper "$id" Return
sleep 1
if xdotool search --onlyvisible --name "^Param.*tres\$" >/dev/null 2>&1; then
    taper "$parametres" alt+q
fi
# The splash, then the main window.
id=$(fenetre "Verification de plans") || echec "no main window"
principale=$id
sleep 1
etape "main window"
# tools/capture_ecran.sh fills the main window and takes its picture here.
if [ -n "${PLANORAMA_CAPTURE:-}" ]; then
    "$PLANORAMA_CAPTURE" --fenetre "$principale" || echec "no capture of the main window"
fi
ini="$travail/bin/planorama.ini"
cle() { sed -n "s/^$1=//p" "$ini" | tr -d '\r'; }
gauche=$(cle gauche) haut=$(cle haut)

# A second start, the main window minimised: the running copy comes back, and the
# second's message shows above it, active; OK ends that copy.
xdotool windowminimize --sync "$principale" >/dev/null 2>&1 || xdotool windowminimize "$principale"
(cd "$travail" && exec ./bin/planorama) >"$travail/seconde.log" 2>&1 &
pid_seconde=$!
i=0 id=""
while [ -z "$id" ]; do
    i=$((i + 1)); [ $i -le $((attente * 5)) ] || echec "no message at a second start"
    sleep 0.2
    id=$(xdotool search --onlyvisible --pid "$pid_seconde" --name '^PLANORAMA$' 2>/dev/null | tail -n 1 || true)
done
i=0
until xdotool search --onlyvisible --name "^Verification de plans\$" 2>/dev/null | grep -qx "$principale"; do
    i=$((i + 1)); [ $i -le $((attente * 5)) ] || echec "a second start did not bring the main window back"
    sleep 0.2
done
sleep 0.5
etape "second start"
[ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] || echec "the second start's message is not the active window"
taper "$id" Return
statut=0
wait "$pid_seconde" || statut=$?
pid_seconde=""
[ "$statut" -eq 0 ] || echec "the second copy ended with status $statut"
id=$principale

# Closing asks for a confirmation; Yes quits.
taper "$id" alt+F4
id=$(fenetre PLANORAMA "$principale") || echec "no confirmation when closing"
etape "confirmation"
taper "$id" Return
i=0
while kill -0 "$pid_prog" 2>/dev/null; do
    i=$((i + 1)); [ $i -le $((attente * 5)) ] || echec "the program did not end"
    sleep 0.2
done
statut=0
wait "$pid_prog" || statut=$?
pid_prog=""
[ "$statut" -eq 0 ] || echec "the program ended with status $statut"

# The INI file left beside the program.
[ -f "$ini" ] || echec "no planorama.ini"
grep -q '^\[PARAMETRES\]' "$ini" || echec "no [PARAMETRES] section"
[ "$(cle bdd)" = "$travail/bin/planorama.mdb" ] || echec "bdd is '$(cle bdd)'"
[ "$(cle ouvrir)" = pdf ] || echec "ouvrir is '$(cle ouvrir)'"
[ "$(cle imprimer)" = pdf ] || echec "imprimer is '$(cle imprimer)'"
for c in gauche haut; do
    v=$(cle $c)
    case "$v" in
        '' | *[!0-9-]*) echec "$c is '$v', not a number of twips" ;;
    esac
    [ $((v % 15)) -eq 0 ] || echec "$c is '$v', not a whole number of pixels"
done
# A window the user did not move is written back where it was read: the frame the window
# manager adds must not shift it.
if [ "$(cle gauche)" != "$gauche" ] || [ "$(cle haut)" != "$haut" ]; then
    echec "the main window moved by itself: gauche $gauche -> $(cle gauche), haut $haut -> $(cle haut)"
fi
for c in ville folio utilisateur; do
    grep -q "^$c=" "$ini" || echec "no key $c written at exit"
done
grep -rq premierDemarrage "$XDG_CONFIG_HOME" || echec "the first start is not recorded"

reussi=1
echo "essai_xvfb: first start, main window and exit: passed"
