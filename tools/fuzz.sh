#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in the build folder build-fuzz, then runs each from its corpus fuzz/corpus/<name>/ for a
# bounded time. A crash, a hang or a broken promise stops the script with a failure; the
# input that caused it is left in build-fuzz/artefacts/.
#
#   tools/fuzz.sh [seconds per target] [target...]
#
# Default: 45 seconds for each target. New inputs found go to build-fuzz/corpus/<name>/,
# never into the repository's corpus.
set -e
cd "$(dirname "$0")/.."
DUREE=${1:-45}
[ $# -gt 0 ] && shift
CIBLES=${*:-"access adresse apercu date documents formule ini liste_communes numero_commune sqlite"}

PAQUETS="clang-14 libfuzzer-14-dev libclang-rt-14-dev"
manquants=""
for p in $PAQUETS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants="$manquants $p"
done
if [ -n "$manquants" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $manquants
fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
# The targets write their inputs to files: in memory when it can.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DPLANORAMA_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
for c in $CIBLES; do
    cmake --build build-fuzz -j2 --target "fuzz_$c"
done

mkdir -p build-fuzz/artefacts
echec=0
reussi=0
for c in $CIBLES; do
    mkdir -p "build-fuzz/corpus/$c"
    rm -f build-fuzz/artefacts/"$c"-*
    echo "== fuzz_$c: $DUREE s"
    # No leak check for the Access reader: libmdb keeps what it allocated for a read that
    # was stopped; nor for the preview: Qt's PDF reader keeps what it allocated for a file
    # it refused (a damaged or locked PDF).
    fuites=1
    [ "$c" = access ] && fuites=0
    [ "$c" = apercu ] && fuites=0
    statut=0
    ASAN_OPTIONS="detect_leaks=$fuites" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen \
        "build-fuzz/fuzz/fuzz_$c" -max_total_time="$DUREE" -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/artefacts/$c-" \
        "build-fuzz/corpus/$c" "fuzz/corpus/$c" > "build-fuzz/fuzz_$c.log" 2>&1 || statut=$?
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY)|promesse" \
        "build-fuzz/fuzz_$c.log" || true
    if [ "$statut" -ne 0 ]; then
        tail -n 40 "build-fuzz/fuzz_$c.log" >&2
        echo "fuzz_$c failed; the input is in build-fuzz/artefacts/" >&2
        echec=$((echec + 1))
    else
        reussi=$((reussi + 1))
    fi
done
echo "fuzz: $reussi passed, $echec failed"
[ "$echec" -eq 0 ]
