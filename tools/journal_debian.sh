#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the package's Debian changelog from CHANGELOG.md, compressed with gzip -9n: the
# same CHANGELOG.md always gives the same bytes.
#
#   tools/journal_debian.sh CHANGELOG.md PAQUET VERSION "Nom <adresse>" SORTIE.gz
#
# A version heading reads "## X.Y.Z — AAAA-MM-JJ HH:MM UTC", newest first; each "- " item
# below it becomes one entry, folded to fit Debian's line length. Fails when the newest
# version is not VERSION or when the dates do not go back in time.
set -eu
[ $# -eq 5 ] || { echo "usage: $0 CHANGELOG.md PAQUET VERSION RESPONSABLE SORTIE.gz" >&2; exit 2; }
source=$1 paquet=$2 version=$3 responsable=$4 sortie=$5
export LC_ALL=C

temporaire="$sortie.tmp"
trap 'rm -f "$temporaire"' EXIT

awk -v paquet="$paquet" -v version="$version" -v responsable="$responsable" '
function erreur(texte) { print FILENAME ":" FNR ": " texte > "/dev/stderr"; echec = 1; exit 1 }
function commande(cmd,   r) { r = ""; cmd | getline r; close(cmd); return r }
# An item folded to 76 bytes at most: "  * " on its first line, four blanks after.
function ecrire(texte,   n, mots, i, ligne) {
    gsub(/`/, "", texte)
    n = split(texte, mots, / +/)
    ligne = "  *"
    for (i = 1; i <= n; i++) {
        if (mots[i] == "") continue
        if (length(ligne) + 1 + length(mots[i]) > 76 && ligne != "  *" && ligne != "   ") {
            print ligne
            ligne = "   "
        }
        ligne = ligne " " mots[i]
    }
    print ligne
}
function finirArticle() { if (article != "") { ecrire(article); article = "" } }
function finirVersion() {
    finirArticle()
    if (versions > 0) {
        if (!articles) erreur("version " courante " has no item")
        print ""
        print " -- " responsable "  " dateDebian
    }
}
/^## / {
    finirVersion()
    ligne = substr($0, 4)
    tiret = index(ligne, " \342\200\224 ")
    if (!tiret) erreur("a version heading reads \"## X.Y.Z \342\200\224 AAAA-MM-JJ HH:MM UTC\"")
    courante = substr(ligne, 1, tiret - 1)
    quand = substr(ligne, tiret + 5)
    if (courante !~ /^[0-9]+\.[0-9]+\.[0-9]+$/) erreur("not a version: " courante)
    if (quand !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9] UTC$/)
        erreur("not a date AAAA-MM-JJ HH:MM UTC: " quand)
    if (versions == 0 && courante != version)
        erreur("the newest version is " courante ", the project is " version)
    secondes = commande("date -u -d \"" quand "\" +%s")
    if (secondes == "") erreur("not a date: " quand)
    if (versions > 0 && secondes + 0 >= precedente + 0) erreur("dates do not go back in time at " courante)
    precedente = secondes
    dateDebian = commande("date -u -R -d \"" quand "\"")
    if (versions > 0) print ""
    versions++
    articles = 0
    print paquet " (" courante ") unstable; urgency=medium"
    print ""
    next
}
versions == 0 { next }
/^- / { finirArticle(); article = substr($0, 3); articles++; next }
/^  +[^ ]/ && article != "" { sub(/^ +/, ""); article = article " " $0; next }
/^[ \t]*$/ { finirArticle(); next }
{ erreur("neither an item nor its continuation: " $0) }
END {
    if (echec) exit 1
    if (versions == 0) erreur("no version heading")
    finirVersion()
}
' "$source" >"$temporaire"

gzip -9n <"$temporaire" >"$sortie"
