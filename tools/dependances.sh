#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the program and its tests need, when missing.
set -e
PAQUETS="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite \
qt6-translations-l10n qt6-charts-dev qt6-pdf-dev qt6-image-formats-plugins mdbtools-dev zlib1g-dev libsqlite3-dev libgl-dev libharfbuzz-dev \
fonts-dejavu-core fonts-droid-fallback fonts-urw-base35 \
xdg-utils cups-client sqlite3 poppler-utils python3-openpyxl xvfb openbox xdotool imagemagick desktop-file-utils \
dpkg-dev file unzip qpdf libqt6sql6-psql libpq-dev postgresql lintian appstream man-db"
manquants=""
for p in $PAQUETS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants="$manquants $p"
done
[ -z "$manquants" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $manquants
