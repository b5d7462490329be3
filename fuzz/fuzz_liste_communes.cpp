// SPDX-License-Identifier: GPL-3.0-or-later
// Any file as the official list of communes: read or refused with a reason; every commune
// kept has a number the register accepts, in capitals, a name without blanks around it
// and a département; rows left out are named by their line, in order; an import of every
// département takes each commune once.
#include "commun.h"
#include "communes/listeofficielle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    const QByteArray contenu = QByteArray::fromRawData(reinterpret_cast<const char*>(octets),
                                                       qsizetype(taille));
    ListeOfficielle liste;
    const bool lue = liste.lireContenu(contenu);
    FUZZ_VERIFIER(lue == liste.erreur().isEmpty());
    if (!lue) {
        FUZZ_VERIFIER(liste.communes().isEmpty() && liste.ecartees().isEmpty());
        return 0;
    }
    const qsizetype lignes = contenu.count('\n') + 1;
    FUZZ_VERIFIER(liste.communes().size() + liste.ecartees().size() < lignes);
    QSet<QString> departements;
    for (const CommuneOfficielle& c : liste.communes()) {
        FUZZ_VERIFIER(ListeOfficielle::numeroAcceptable(c.numero));
        FUZZ_VERIFIER(c.numero == c.numero.toUpper());
        FUZZ_VERIFIER(!c.libelle.isEmpty() && c.libelle == c.libelle.trimmed());
        FUZZ_VERIFIER(!c.departement.isEmpty());
        departements.insert(c.departement);
    }
    int precedente = 1;
    for (const LigneEcartee& l : liste.ecartees()) {
        FUZZ_VERIFIER(l.ligne > precedente && l.ligne <= lignes && !l.raison.isEmpty());
        precedente = l.ligne;
    }
    int comptes = 0;
    for (const DepartementOfficiel& d : liste.departements())
        comptes += d.communes + d.deleguees;
    FUZZ_VERIFIER(comptes == liste.communes().size());

    const ApercuImport tout = preparerImport(liste.communes(), departements, true, {});
    FUZZ_VERIFIER(tout.aAjouter.size() + tout.doublons == liste.communes().size());
    FUZZ_VERIFIER(tout.memeNom == 0 && tout.autreNom.isEmpty());
    QSet<QString> numeros;
    for (const CommuneOfficielle& c : tout.aAjouter)
        numeros.insert(c.numero);
    FUZZ_VERIFIER(numeros.size() == tout.aAjouter.size());
    return 0;
}
