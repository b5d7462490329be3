// SPDX-License-Identifier: GPL-3.0-or-later
#include "anomalies/apercu.h"

#include "anomalies/descripteur.h"
#include "common/cp1252.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 MorceauLecture = 1024 * 1024;

const QString RenvoiOuvrir = QStringLiteral(" «\u00A0Ouvrir\u00A0» le confie à son application.");

// The image kinds told by their first bytes; others are known by their name only, since
// Qt's readers of weaker signatures (TGA, WBMP) would take a text for an image.
QByteArray formatParContenu(const QByteArray& octets)
{
    if (octets.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (octets.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (octets.startsWith(QByteArray("II*\0", 4)) || octets.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    if (octets.startsWith("GIF87a") || octets.startsWith("GIF89a"))
        return "gif";
    if (octets.size() >= 12 && octets.startsWith("RIFF") && octets.mid(8, 4) == "WEBP")
        return "webp";
    return {};
}

QByteArray formatParNom(const QString& suffixe)
{
    const QString s = suffixe.toLower();
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg") || s == QLatin1String("jpe"))
        return "jpeg";
    if (s == QLatin1String("tif") || s == QLatin1String("tiff"))
        return "tiff";
    for (const char* format : {"png", "gif", "bmp", "webp"})
        if (s == QLatin1String(format))
            return format;
    return {};
}

// Plain text: what the desktop calls text (a .txt, a .csv, a .log...), without NUL bytes;
// RTF is a word processor's document, not text to read.
bool estTexte(const QString& nom, const QByteArray& octets)
{
    const QByteArray debut = octets.left(4096);
    if (debut.contains('\0'))
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(nom, debut);
    return type.inherits(QStringLiteral("text/plain")) &&
           !type.inherits(QStringLiteral("text/rtf")) &&
           !type.inherits(QStringLiteral("application/rtf"));
}

// UTF-8 when the bytes are (a mark dropped), the Western code page otherwise.
QString decoderTexte(QByteArray octets)
{
    if (octets.startsWith("\xEF\xBB\xBF"))
        octets.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texte = utf8.decode(octets);
    if (!utf8.hasError())
        return texte;
    // A cut in the middle of a character at the end is not an error.
    if (octets.size() >= DocumentApercu::TexteMax) {
        QStringDecoder essai(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        texte = essai.decode(octets.left(octets.size() - 3));
        if (!essai.hasError())
            return texte;
    }
    return Cp1252::decoder(octets);
}

bool recent(qint64 modificationNs, const QDateTime& maintenant)
{
    if (!maintenant.isValid())
        return false;
    // A share whose clock runs ahead gives times to come: not a file being written.
    const qint64 age = maintenant.toMSecsSinceEpoch() - modificationNs / 1000000;
    return age >= 0 && age < DocumentApercu::DelaiEcritureMs;
}

// A page is drawn on white paper: a PDF page leaves its background transparent, and so
// may an image; shown on the pane's grey, its edges would not be seen.
QImage surPapier(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage papier(image.size(), QImage::Format_RGB32);
    papier.fill(Qt::white);
    QPainter(&papier).drawImage(0, 0, image);
    return papier;
}

QString texteDessinImpossible(int page)
{
    return QStringLiteral("La page %1 ne peut pas être dessinée.").arg(page + 1);
}

} // namespace

QString texteRefus(RefusApercu refus, GenreApercu genre)
{
    switch (refus) {
    case RefusApercu::Aucun:
    case RefusApercu::Annule:
        return {};
    case RefusApercu::Introuvable:
        return QStringLiteral("Ce fichier n'existe plus. « Réactualiser » relit la liste.");
    case RefusApercu::PasUnFichier:
        return QStringLiteral("Ce n'est pas un fichier ordinaire: il ne peut pas être affiché.");
    case RefusApercu::Illisible:
        return QStringLiteral(
            "Le fichier ne peut pas être lu (accès refusé ou partage indisponible).");
    case RefusApercu::Vide:
        return QStringLiteral("Le fichier est vide (0 octet): il n'y a rien à afficher.");
    case RefusApercu::EnEcriture:
        return QStringLiteral(
            "Le fichier est en cours d'écriture: l'aperçu s'affichera dès qu'il sera complet.");
    case RefusApercu::TropGros:
        return QStringLiteral("Le fichier est trop volumineux pour l'aperçu (plus de %1 Mo).")
                   .arg(DocumentApercu::TailleMax / (1024 * 1024)) +
               RenvoiOuvrir;
    case RefusApercu::Endommage:
        if (genre == GenreApercu::Image)
            return QStringLiteral(
                "L'image est endommagée ou incomplète: elle ne peut pas être affichée.");
        return QStringLiteral(
            "Le fichier PDF est endommagé ou incomplet: il ne peut pas être affiché.");
    case RefusApercu::MotDePasse:
        return QStringLiteral("Le fichier PDF est protégé par un mot de passe: il ne peut pas "
                              "être affiché ici.") +
               RenvoiOuvrir;
    case RefusApercu::Chiffrement:
        return QStringLiteral("Le fichier PDF est protégé par un chiffrement que l'aperçu ne "
                              "sait pas lire.") +
               RenvoiOuvrir;
    case RefusApercu::Inconnu:
        return QStringLiteral("Ce type de fichier ne peut pas être affiché ici.") + RenvoiOuvrir;
    }
    return {};
}

DocumentApercu::~DocumentApercu() = default;

namespace {

// What the system says of a file: its kind, size and last change.
struct EtatFichier {
    bool ordinaire = false;
    qint64 taille = 0;
    qint64 modification = 0; // nanoseconds since 1970

    static EtatFichier de(const struct stat& infos)
    {
        EtatFichier etat;
        etat.ordinaire = S_ISREG(infos.st_mode);
        etat.taille = qint64(infos.st_size);
        etat.modification = qint64(infos.st_mtim.tv_sec) * 1000000000 + infos.st_mtim.tv_nsec;
        return etat;
    }
    static EtatFichier de(const QByteArray& chemin)
    {
        struct stat infos;
        if (::stat(chemin.constData(), &infos) != 0)
            return {};
        return de(infos);
    }
};

// A page tree Qt's PDF reader would walk without end: a node among its own descendants, or
// one reached by so many paths (a node listed twice at each of many levels) that its walk,
// which follows every path, never ends. Read from the objects written in clear, which is
// how such trees come to a reader; a tree inside a compressed object stream is not seen.
bool arbreDePagesSansFin(const QByteArray& octets)
{
    constexpr qint64 CheminsMax = 1000000;
    const auto espace = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
    };
    const auto chiffre = [](char c) { return c >= '0' && c <= '9'; };
    // The number written before position `i` (spaces skipped), and where it starts.
    const auto nombreAvant = [&](qsizetype& i) -> qint64 {
        while (i > 0 && espace(octets[i - 1]))
            --i;
        qsizetype debut = i;
        while (debut > 0 && chiffre(octets[debut - 1]) && i - debut < 10)
            --debut;
        if (debut == i)
            return -1;
        const qint64 n = octets.mid(debut, i - debut).toLongLong();
        i = debut;
        return n;
    };
    QHash<qint64, QList<qint64>> enfants;
    for (qsizetype kids = octets.indexOf("/Kids"); kids >= 0; kids = octets.indexOf("/Kids", kids + 5)) {
        // The object it belongs to: "n g obj" before it, not the end of another.
        const qsizetype obj = octets.lastIndexOf(" obj", kids);
        const qsizetype fin = octets.lastIndexOf("endobj", kids);
        if (obj < 0 || fin > obj)
            continue;
        qsizetype i = obj;
        if (nombreAvant(i) < 0)
            continue;
        const qint64 numero = nombreAvant(i);
        if (numero < 0)
            continue;
        qsizetype j = kids + 5;
        while (j < octets.size() && espace(octets[j]))
            ++j;
        if (j >= octets.size() || octets[j] != '[')
            continue;
        const qsizetype ferme = octets.indexOf(']', j);
        if (ferme < 0)
            continue;
        // "n g R" in the array: each R closes a reference.
        QList<qint64> liste;
        for (qsizetype r = octets.indexOf('R', j); r >= 0 && r < ferme; r = octets.indexOf('R', r + 1)) {
            qsizetype k = r;
            if (nombreAvant(k) < 0)
                continue;
            const qint64 enfant = nombreAvant(k);
            if (enfant >= 0)
                liste << enfant;
        }
        enfants.insert(numero, liste); // a later update of the object replaces it
    }
    // Paths below each node, counted once per node; a node met again on its own path is a loop.
    QHash<qint64, qint64> chemins;
    QSet<qint64> enCours;
    std::function<qint64(qint64)> compter = [&](qint64 noeud) -> qint64 {
        if (const auto connu = chemins.constFind(noeud); connu != chemins.cend())
            return *connu;
        const auto liste = enfants.constFind(noeud);
        if (liste == enfants.cend())
            return 1;
        if (enCours.contains(noeud) || enCours.size() > 1024)
            return CheminsMax;
        enCours.insert(noeud);
        qint64 total = 0;
        for (const qint64 enfant : *liste)
            total = qMin(CheminsMax, total + compter(enfant));
        enCours.remove(noeud);
        chemins.insert(noeud, total);
        return total;
    };
    for (auto i = enfants.cbegin(); i != enfants.cend(); ++i)
        if (compter(i.key()) >= CheminsMax)
            return true;
    return false;
}

} // namespace

bool DocumentApercu::inchange(const QByteArray& chemin) const
{
    const EtatFichier etat = EtatFichier::de(chemin);
    return etat.ordinaire && etat.taille == m_taille && etat.modification == m_modification;
}

DocumentApercu::Ouverture DocumentApercu::ouvrir(const QByteArray& chemin, const Annulation& annule,
                                                 const QDateTime& maintenant)
{
    Ouverture resultat;
    const auto refuser = [&resultat](RefusApercu refus) {
        resultat.refus = refus;
        return resultat;
    };
    const auto arrete = [&annule] { return annule && annule(); };

    // Not blocking: a pipe would hold the open for ever; it is refused just after.
    Descripteur fichier;
    fichier.fd = ::open(chemin.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fichier.fd < 0)
        return refuser(errno == ENOENT || errno == ENOTDIR ? RefusApercu::Introuvable
                                                            : RefusApercu::Illisible);
    struct stat infos;
    if (::fstat(fichier.fd, &infos) != 0)
        return refuser(RefusApercu::Illisible);
    const EtatFichier avant = EtatFichier::de(infos);
    if (!avant.ordinaire)
        return refuser(RefusApercu::PasUnFichier);
    const bool ecritRecemment = recent(avant.modification, maintenant);
    if (avant.taille == 0)
        return refuser(ecritRecemment ? RefusApercu::EnEcriture : RefusApercu::Vide);
    if (avant.taille > TailleMax)
        return refuser(RefusApercu::TropGros);

    QByteArray octets;
    // Room for the last read too, that finds the end.
    octets.reserve(avant.taille + MorceauLecture);
    for (;;) {
        if (arrete())
            return refuser(RefusApercu::Annule);
        const qsizetype debut = octets.size();
        octets.resize(debut + MorceauLecture);
        const ssize_t lu = ::read(fichier.fd, octets.data() + debut, size_t(MorceauLecture));
        if (lu < 0) {
            octets.resize(debut);
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return refuser(RefusApercu::Illisible);
        }
        octets.resize(debut + lu);
        if (lu == 0)
            break;
        if (octets.size() > TailleMax)
            return refuser(RefusApercu::TropGros);
    }
    struct stat infosApres;
    if (::fstat(fichier.fd, &infosApres) != 0)
        return refuser(RefusApercu::Illisible);
    const EtatFichier apres = EtatFichier::de(infosApres);
    if (octets.size() != avant.taille || apres.taille != avant.taille ||
        apres.modification != avant.modification)
        return refuser(RefusApercu::EnEcriture);
    const RefusApercu illisible = ecritRecemment ? RefusApercu::EnEcriture : RefusApercu::Endommage;

    std::shared_ptr<DocumentApercu> document(new DocumentApercu);
    document->m_taille = avant.taille;
    document->m_modification = avant.modification;
    const QFileInfo nom(QFile::decodeName(chemin));
    // Qt's PDF reader, as Acrobat, finds the header within the first kilobyte.
    const bool pdf = octets.left(1024).contains("%PDF-");
    QByteArray format = pdf ? QByteArray() : formatParContenu(octets);
    if (!pdf && format.isEmpty())
        format = formatParNom(nom.suffix());
    if (pdf || (format.isEmpty() && nom.suffix().compare(QLatin1String("pdf"),
                                                           Qt::CaseInsensitive) == 0)) {
        resultat.genre = GenreApercu::Pdf;
        document->m_genre = GenreApercu::Pdf;
        document->m_octets = std::move(octets);
        document->m_tampon = std::make_unique<QBuffer>(&document->m_octets);
        document->m_tampon->open(QIODevice::ReadOnly);
        if (arbreDePagesSansFin(document->m_octets))
            return refuser(RefusApercu::Endommage);
        document->m_pdf = std::make_unique<QPdfDocument>(nullptr);
        document->m_pdf->load(document->m_tampon.get());
        if (document->m_pdf->status() != QPdfDocument::Status::Ready) {
            switch (document->m_pdf->error()) {
            case QPdfDocument::Error::IncorrectPassword:
                return refuser(RefusApercu::MotDePasse);
            case QPdfDocument::Error::UnsupportedSecurityScheme:
                return refuser(RefusApercu::Chiffrement);
            default:
                return refuser(illisible);
            }
        }
        document->m_pages = document->m_pdf->pageCount();
        if (document->m_pages <= 0)
            return refuser(illisible);
    } else if (!format.isEmpty()) {
        resultat.genre = GenreApercu::Image;
        document->m_genre = GenreApercu::Image;
        document->m_formatImage = format;
        document->m_octets = std::move(octets);
        QBuffer tampon;
        tampon.setData(document->m_octets);
        tampon.open(QIODevice::ReadOnly);
        QImageReader lecteur(&tampon, format);
        if (!lecteur.canRead())
            return refuser(illisible);
        // The pages of a TIFF; the frames of an animation are not pages.
        document->m_pages = format == "tiff" ? qMax(1, lecteur.imageCount()) : 1;
    } else if (estTexte(nom.fileName(), octets)) {
        resultat.genre = GenreApercu::Texte;
        document->m_genre = GenreApercu::Texte;
        document->m_texte = decoderTexte(octets.left(TexteMax));
        document->m_pages = 1;
    } else {
        return refuser(RefusApercu::Inconnu);
    }
    resultat.document = std::move(document);
    return resultat;
}

QSize DocumentApercu::ajuster(QSizeF taille, QSize cadre, ZoomApercu zoom)
{
    if (!(taille.width() > 0) || !(taille.height() > 0) || !std::isfinite(taille.width()) ||
        !std::isfinite(taille.height()))
        return QSize(1, 1);
    const double largeur = qMax(1, cadre.width());
    const double hauteur = qMax(1, cadre.height());
    double echelle = largeur / taille.width();
    if (zoom == ZoomApercu::Page)
        echelle = qMin(echelle, hauteur / taille.height());
    double w = taille.width() * echelle;
    double h = taille.height() * echelle;
    const double plusGrand = qMax(w, h);
    if (plusGrand > CoteMax) {
        w *= CoteMax / plusGrand;
        h *= CoteMax / plusGrand;
    }
    return QSize(qBound(1, int(std::lround(w)), CoteMax), qBound(1, int(std::lround(h)), CoteMax));
}

DessinApercu DocumentApercu::dessiner(int page, QSize cadre, ZoomApercu zoom) const
{
    const std::lock_guard verrou(m_dessin);
    DessinApercu dessin;
    if (page < 0 || page >= m_pages || m_genre == GenreApercu::Texte) {
        dessin.message = texteDessinImpossible(page);
        return dessin;
    }
    if (m_genre == GenreApercu::Pdf) {
        const QSizeF taille = m_pdf->pagePointSize(page);
        QPdfDocumentRenderOptions options;
        // An anomaly is often marked up as annotations of the folio.
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        dessin.image = surPapier(m_pdf->render(page, ajuster(taille, cadre, zoom), options));
        if (dessin.image.isNull())
            dessin.message = texteDessinImpossible(page);
        return dessin;
    }
    QBuffer tampon;
    tampon.setData(m_octets);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon, m_formatImage);
    lecteur.setAutoTransform(true);
    if (page > 0 && !lecteur.jumpToImage(page)) {
        dessin.message = texteDessinImpossible(page);
        return dessin;
    }
    QSize taille = lecteur.size();
    if (taille.isValid()) {
        // The reader scales before it turns the picture upright.
        const bool tourne = lecteur.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        QSize cible = ajuster(tourne ? taille.transposed() : taille, cadre, zoom);
        lecteur.setScaledSize(tourne ? cible.transposed() : cible);
        dessin.image = lecteur.read();
    } else {
        const QImage image = lecteur.read();
        if (!image.isNull())
            dessin.image = image.scaled(ajuster(image.size(), cadre, zoom), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    }
    dessin.image = surPapier(dessin.image);
    if (dessin.image.isNull())
        dessin.message = texteRefus(RefusApercu::Endommage, GenreApercu::Image);
    return dessin;
}

// The requests of every window share a few threads. The pool is never destroyed: a read
// stuck on a share that went away must not hold the program's exit.
namespace {

QThreadPool* reserve()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(3);
        return p;
    }();
    return pool;
}

std::mutex& verrouPorte()
{
    static std::mutex verrou;
    return verrou;
}

std::function<void(const QByteArray&)>& porte()
{
    static std::function<void(const QByteArray&)> fonction;
    return fonction;
}

} // namespace

struct ChargeurApercu::Etat {
    std::atomic<quint64> dernier{0};
    std::mutex verrou;
    // Under the lock: the window to tell (none once it is gone) and the file last read.
    ChargeurApercu* destinataire = nullptr;
    QByteArray cheminDocument;
    std::shared_ptr<DocumentApercu> document;

    void publier(const RenduApercu& rendu)
    {
        const std::lock_guard garde(verrou);
        if (!destinataire || dernier.load() != rendu.numero)
            return;
        ChargeurApercu* cible = destinataire;
        QMetaObject::invokeMethod(
            cible, [cible, rendu] { cible->recevoir(rendu); }, Qt::QueuedConnection);
    }

    void executer(quint64 numero, const DemandeApercu& demande)
    {
        const auto annule = [this, numero] { return dernier.load() != numero; };
        if (annule())
            return;
        RenduApercu rendu;
        rendu.numero = numero;
        rendu.demande = demande;

        std::shared_ptr<DocumentApercu> doc;
        {
            const std::lock_guard garde(verrou);
            if (cheminDocument == demande.chemin)
                doc = document;
        }
        if (doc && !doc->inchange(demande.chemin))
            doc.reset();
        if (!doc) {
            std::function<void(const QByteArray&)> attente;
            {
                const std::lock_guard garde(verrouPorte());
                attente = porte();
            }
            if (attente)
                attente(demande.chemin);
            if (annule())
                return;
            const DocumentApercu::Ouverture ouverture = DocumentApercu::ouvrir(demande.chemin, annule);
            if (ouverture.refus == RefusApercu::Annule)
                return;
            rendu.genre = ouverture.genre;
            if (!ouverture.document) {
                rendu.refus = ouverture.refus;
                rendu.message = ouverture.message();
                publier(rendu);
                return;
            }
            doc = ouverture.document;
            const std::lock_guard garde(verrou);
            cheminDocument = demande.chemin;
            document = doc;
        }
        rendu.genre = doc->genre();
        rendu.pages = doc->nombrePages();
        rendu.demande.page = qBound(0, demande.page, rendu.pages - 1);
        if (annule())
            return;
        if (doc->genre() == GenreApercu::Texte) {
            rendu.texte = doc->texte();
        } else {
            DessinApercu dessin = doc->dessiner(rendu.demande.page, demande.cadre, demande.zoom);
            rendu.image = std::move(dessin.image);
            rendu.message = dessin.message;
        }
        publier(rendu);
    }
};

ChargeurApercu::ChargeurApercu(QObject* parent)
    : QObject(parent)
    , m_etat(std::make_shared<Etat>())
{
    m_etat->destinataire = this;
}

ChargeurApercu::~ChargeurApercu()
{
    // The work under way runs to its end, alone: its result goes nowhere.
    ++m_etat->dernier;
    const std::lock_guard garde(m_etat->verrou);
    m_etat->destinataire = nullptr;
}

quint64 ChargeurApercu::demander(const DemandeApercu& demande)
{
    m_demande = demande;
    const quint64 numero = ++m_etat->dernier;
    reserve()->start([etat = m_etat, numero, demande] { etat->executer(numero, demande); });
    return numero;
}

void ChargeurApercu::annuler()
{
    ++m_etat->dernier;
}

quint64 ChargeurApercu::derniere() const
{
    return m_etat->dernier.load();
}

void ChargeurApercu::definirPorte(std::function<void(const QByteArray&)> fonction)
{
    const std::lock_guard garde(verrouPorte());
    porte() = std::move(fonction);
}

void ChargeurApercu::recevoir(const RenduApercu& rendu)
{
    if (rendu.numero != derniere())
        return;
    // Tried again while it is still the file asked for.
    if (rendu.refus == RefusApercu::EnEcriture) {
        const quint64 numero = rendu.numero;
        QTimer::singleShot(RelanceEcritureMs, this, [this, numero] {
            if (numero == derniere())
                demander(m_demande);
        });
    }
    emit pret(rendu);
}
