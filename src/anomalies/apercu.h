// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview of an anomaly file, without widgets. DocumentApercu reads a file once into
// memory, finds its kind by its content (then by its name) and draws its pages at the size
// asked; ChargeurApercu does that in the background for the window, the latest request
// cancelling the ones before it.

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class QPdfDocument;
class QBuffer;

enum class GenreApercu { Pdf, Image, Texte };

// The page drawn whole in its frame, or as wide as the frame (the rest scrolled to).
enum class ZoomApercu { Page, Largeur };

// Why a file shows no preview.
enum class RefusApercu {
    Aucun,
    Introuvable,  // gone since the list was read
    PasUnFichier, // a folder, a pipe, a device
    Illisible,    // refused by the system
    Vide,
    EnEcriture,   // changing while read, or just written and not readable yet
    TropGros,
    Endommage,
    MotDePasse,
    Chiffrement,  // a protection Qt's PDF reader does not know
    Inconnu,      // a kind the preview does not show
    Annule,
};

// The French sentence the pane shows for a refusal; empty for Aucun and Annule.
QString texteRefus(RefusApercu refus, GenreApercu genre = GenreApercu::Pdf);

// One page drawn, or why it could not be.
struct DessinApercu {
    QImage image;
    QString message;
};

class DocumentApercu
{
public:
    // Files larger than this are not read.
    static constexpr qint64 TailleMax = qint64(256) * 1024 * 1024;
    // A file changed less than this long ago that cannot be read is taken as still being
    // written, not as damaged.
    static constexpr qint64 DelaiEcritureMs = 2000;
    // The longest side of a page drawn, in pixels.
    static constexpr int CoteMax = 8000;
    // The text shown of a text file, in bytes.
    static constexpr qint64 TexteMax = 512 * 1024;

    // A stop asked from outside, looked at between the steps of a read.
    using Annulation = std::function<bool()>;

    struct Ouverture {
        std::shared_ptr<DocumentApercu> document;
        RefusApercu refus = RefusApercu::Aucun;
        GenreApercu genre = GenreApercu::Pdf; // the kind recognised, also when refused
        QString message() const { return texteRefus(refus, genre); }
    };

    // Reads the file whole and opens it; `maintenant` tells a file just written. The path
    // as the system takes it: a name that is not UTF-8 is reached too.
    static Ouverture ouvrir(const QByteArray& chemin, const Annulation& annule = {},
                            const QDateTime& maintenant = QDateTime::currentDateTimeUtc());

    ~DocumentApercu();
    DocumentApercu(const DocumentApercu&) = delete;
    DocumentApercu& operator=(const DocumentApercu&) = delete;

    GenreApercu genre() const { return m_genre; }
    // At least 1; a text counts one page.
    int nombrePages() const { return m_pages; }
    // A text file's text (its first TexteMax bytes).
    const QString& texte() const { return m_texte; }
    // The file as it was read: its size and last change (nanoseconds since 1970), to know
    // whether it changed since.
    qint64 taille() const { return m_taille; }
    qint64 modification() const { return m_modification; }
    // Whether the file at `chemin` is still the one read.
    bool inchange(const QByteArray& chemin) const;

    // Draws page `page` (from 0) to fit `cadre`, in pixels: the whole page, or its width.
    // Safe to call from any thread, one drawing at a time.
    DessinApercu dessiner(int page, QSize cadre, ZoomApercu zoom) const;

    // The size, in pixels, that fits a page of `taille` (any unit) in `cadre`; at least 1x1,
    // at most CoteMax on its longest side.
    static QSize ajuster(QSizeF taille, QSize cadre, ZoomApercu zoom);

private:
    DocumentApercu() = default;

    GenreApercu m_genre = GenreApercu::Pdf;
    int m_pages = 1;
    QByteArray m_octets;
    QString m_texte;
    QByteArray m_formatImage;
    qint64 m_taille = 0;
    qint64 m_modification = 0;
    std::unique_ptr<QBuffer> m_tampon;
    std::unique_ptr<QPdfDocument> m_pdf;
    mutable std::mutex m_dessin;
};

// What the pane asks: a file (its path as the system takes it), a page, a frame and a zoom.
struct DemandeApercu {
    QByteArray chemin;
    int page = 0;
    QSize cadre;
    ZoomApercu zoom = ZoomApercu::Page;
};

// What it gets back.
struct RenduApercu {
    quint64 numero = 0;
    DemandeApercu demande;
    RefusApercu refus = RefusApercu::Aucun;
    GenreApercu genre = GenreApercu::Pdf;
    int pages = 0;
    QImage image;    // a page drawn
    QString texte;   // a text file's text
    QString message; // why nothing is shown (a refusal, a page that could not be drawn)
};
Q_DECLARE_METATYPE(RenduApercu)

class ChargeurApercu : public QObject
{
    Q_OBJECT

public:
    // A file still being written is tried again this often, while it is the one asked.
    static constexpr int RelanceEcritureMs = 1000;

    explicit ChargeurApercu(QObject* parent = nullptr);
    ~ChargeurApercu() override;

    // Reads and draws in the background; a request under way is cancelled (its result is
    // never given). A page of the file last read is drawn without reading it again, unless
    // it changed. Returns the request's number.
    quint64 demander(const DemandeApercu& demande);
    // Cancels the request under way, if any.
    void annuler();
    // The number of the latest request; its result carries it.
    quint64 derniere() const;

    // Runs in the background before each file is read (the tests hold the reading there,
    // as a slow share would); empty: nothing.
    static void definirPorte(std::function<void(const QByteArray& chemin)> porte);

signals:
    // The result of the latest request; the results of the others are dropped.
    void pret(const RenduApercu& rendu);

private:
    struct Etat;
    void recevoir(const RenduApercu& rendu);

    std::shared_ptr<Etat> m_etat;
    DemandeApercu m_demande;
};
