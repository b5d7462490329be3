#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the program built in the build folder (default: build) into a temporary
# prefix, checks a new user's first start of that copy, its manual pages and its AppStream
# metadata, then builds the Debian package, lists its content, validates its menu entry and
# has lintian check it: no error, no warning.
set -eu
cd "$(dirname "$0")/.."
construction="${1:-build}"
tmp="$(mktemp -d)"
programme=""
trap '[ -n "$programme" ] && kill "$programme" 2>/dev/null; rm -rf "$tmp"' EXIT

echec() { echo "essai_installation: $*" >&2; exit 1; }
# The AppStream id, which names the menu entry and the metadata.
id=fr.planorama.planorama

cmake --build "$construction" -j2

echo "== cmake --install, DESTDIR=$tmp/racine, prefix /usr"
DESTDIR="$tmp/racine" cmake --install "$construction" --prefix /usr >/dev/null
prefixe="$tmp/racine/usr"
for f in bin/planorama share/planorama/planorama.mdb share/planorama/aide.htm \
         share/planorama/aide.css share/planorama/parametres.htm \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/man/man1/planorama.1.gz share/man/fr/man1/planorama.1.gz \
         share/doc/planorama/copyright share/doc/planorama/changelog.gz; do
    [ -f "$prefixe/$f" ] || echec "missing after install: $f"
done
for t in 16 22 24 32 48 64 128 256; do
    icone="$prefixe/share/icons/hicolor/${t}x$t/apps/planorama.png"
    [ -f "$icone" ] || echec "missing icon: $icone"
    file "$icone" | grep -q "PNG image data, $t x $t" || echec "not a $t x $t PNG: $icone"
done
desktop-file-validate "$prefixe/share/applications/$id.desktop"
appstreamcli validate --pedantic --no-net "$prefixe/share/metainfo/$id.metainfo.xml"
version="$("$prefixe/bin/planorama" --version | sed -n '1s/^PLANORAMA //p')"
[ -n "$version" ] || echec "planorama --version does not name the version"
"$prefixe/bin/planorama" --help | grep -q '^Utilisation : planorama' || echec "planorama --help gives no usage"
sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$prefixe/share/metainfo/$id.metainfo.xml" | head -n 1 \
    | grep -qx "$version" || echec "the newest release of the metadata is not $version"
zcat "$prefixe/share/doc/planorama/changelog.gz" | head -n 1 | grep -q "^planorama ($version) " \
    || echec "the changelog does not begin with $version"
# Read as lintian reads them: any warning of man or groff fails.
for page in "$prefixe/share/man/man1/planorama.1.gz" "$prefixe/share/man/fr/man1/planorama.1.gz"; do
    env -i PATH="$PATH" LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >"$tmp/page" 2>"$tmp/page.err" \
        || { cat "$tmp/page.err" >&2; echec "man cannot read $page"; }
    [ ! -s "$tmp/page.err" ] || { cat "$tmp/page.err" >&2; echec "man warns on $page"; }
    grep -q "$version" "$tmp/page" || echec "$page does not name version $version"
done

echo "== first start of the installed copy, a new user without XDG variables"
mkdir -p "$tmp/ana" "$tmp/run"
chmod 700 "$tmp/run"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$tmp/ana" XDG_RUNTIME_DIR="$tmp/run" \
    QT_QPA_PLATFORM=offscreen PLANORAMA_PREFIXE="$prefixe" "$construction/tools/essai_installation"
[ -f "$tmp/ana/.config/planorama/planorama.ini" ] || echec "no INI file in ~/.config/planorama"
[ -f "$tmp/ana/.local/share/planorama/planorama.mdb" ] || echec "no database in ~/.local/share/planorama"
grep -q "^bdd=$tmp/ana/.local/share/planorama/planorama.mdb" "$tmp/ana/.config/planorama/planorama.ini" \
    || echec "bdd does not name the user's database"

echo "== the installed executable itself makes a new user's folders, under XDG_*"
mkdir -p "$tmp/bea"
env HOME="$tmp/bea" XDG_CONFIG_HOME="$tmp/bea/conf" XDG_DATA_HOME="$tmp/bea/donnees" \
    XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=offscreen "$prefixe/bin/planorama" \
    >"$tmp/bea.log" 2>&1 &
programme=$!
# It waits on its first-start message; its folders are made before that.
n=0
until [ -d "$tmp/bea/conf/planorama" ] && [ -d "$tmp/bea/donnees/planorama" ]; do
    n=$((n + 1))
    [ "$n" -le 300 ] || { cat "$tmp/bea.log" >&2; echec "the installed program made no per-user folder"; }
    kill -0 "$programme" 2>/dev/null || { cat "$tmp/bea.log" >&2; echec "the installed program ended"; }
    sleep 0.1
done
kill "$programme"
wait "$programme" 2>/dev/null || true
programme=""
[ "$(ls "$prefixe/bin")" = planorama ] || echec "files written beside the installed executable"

echo "== Debian package"
(cd "$construction" && rm -f planorama_*.deb && cpack -G DEB >/dev/null)
deb="$(ls "$construction"/planorama_*.deb)"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
depends="$(dpkg-deb --field "$deb" Depends)"
for d in libqt6widgets6 libqt6sql6-sqlite xdg-utils cups-client; do
    echo "$depends" | grep -q "$d" || echec "Depends lacks $d: $depends"
done
mkdir "$tmp/deb"
dpkg-deb --extract "$deb" "$tmp/deb"
for f in usr/bin/planorama usr/share/planorama/planorama.mdb usr/share/planorama/aide.htm \
         usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/man/man1/planorama.1.gz usr/share/doc/planorama/copyright \
         usr/share/doc/planorama/changelog.gz usr/share/icons/hicolor/256x256/apps/planorama.png; do
    [ -f "$tmp/deb/$f" ] || echec "missing in the package: $f"
done
desktop-file-validate "$tmp/deb/usr/share/applications/$id.desktop"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || echec "the package is not version $version"
echo "== lintian"
lintian --info --display-info --fail-on error,warning "$deb" || echec "lintian rejects $deb"
echo "essai_installation: OK ($deb)"
