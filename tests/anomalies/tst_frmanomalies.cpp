// SPDX-License-Identifier: GPL-3.0-or-later
// The anomaly files window driven as a user would: its lists, its search and the five
// operations, with every desktop seam scripted.
#include "anomalies/frmanomalies.h"
#include "pilote.h"
#include "soutien.h"
#include "common/contexte.h"
#include "common/temporaires.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/saisie.h"
#include "platform/shell.h"

#include <QComboBox>
#include <QScreen>
#include <QKeyEvent>
#include <QFileInfo>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// Drives the anomaly files window as a user would and checks what it shows, says, launches and
// leaves on disk. Each test builds a Poste: a temporary database with three communes, an anomalies
// folder and a destination folder, then it opens the window on them. The tests queue scripted
// answers in Scripts (questions, launches, folder choices, input, printer set-up) before a click,
// then read back the messages, requests and files the click produced. Soutien::debutTest and
// finTest wrap every test, and cleanup drops the extra answers that toutAccepter queued. The two
// metatype declarations let Operation and closures travel as QTest data columns.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(std::function<void(frmAnomalies*)>)

namespace {

// Indexed with int(operation), so the order must follow the values of Operation. cmdSauver is the
// button for Deplacer, as deplacementInterrompu clicks it and expects a move.
const char* const NomsBoutons[] = {"cmdOuvrir", "cmdImprimer", "cmdCopier", "cmdSauver",
                                   "cmdSupprimer"};

// A database with three communes, an anomalies folder and a destination folder.
struct Poste {
    // Both extensions default to pdf, so the kind combo holds a single entry and the pattern names
    // one extension. Any failure in setting up the database, communes or files stops the run with
    // qFatal, since no test could go on without them.
    Poste(const QStringList& fichiers, const QString& ouvrir = QStringLiteral("pdf"),
          const QString& imprimer = QStringLiteral("pdf"))
    {
        // The database file lives inside the temporary folder, so it goes away with the folder.
        const QString base = dossier.filePath(QStringLiteral("planorama.mdb"));
        if (!BaseDonnees::creer(base) || !contexte.base.ouvrir(base))
            qFatal("base de test");
        // Three communes whose codes sort as 2A004, 35238, 44109, which gives Rennes index 1 in
        // the combo.
        if (!contexte.base.ajouterCommune(QStringLiteral("44109"), QStringLiteral("Nantes")) ||
            !contexte.base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")) ||
            !contexte.base.ajouterCommune(QStringLiteral("2A004"), QStringLiteral("Ajaccio")))
            qFatal("communes de test");
        QDir(dossier.path()).mkdir(QStringLiteral("anomalies"));
        QDir(dossier.path()).mkdir(QStringLiteral("copies"));
        anomalies = dossier.filePath(QStringLiteral("anomalies"));
        destination = dossier.filePath(QStringLiteral("copies"));
        // The configuration is filled in before ouvrir() builds the window, which lists the folder
        // and builds its patterns from these values.
        contexte.config.dossierAnomalies = anomalies;
        contexte.config.extensionOuvrir = ouvrir;
        contexte.config.extensionImprimer = imprimer;
        for (const QString& nom : fichiers)
            creer(nom);
    }

    // Each file holds its own name as content, so every file is non-empty and can be told apart
    // from the others after a copy or move.
    void creer(const QString& nom) const
    {
        QFile fichier(anomalies + QLatin1Char('/') + nom);
        if (!fichier.open(QIODevice::WriteOnly))
            qFatal("fichier de test");
        fichier.write(nom.toUtf8());
    }

    // Replacing the unique_ptr destroys any earlier window first. The default code 35238 starts
    // the window on Rennes.
    frmAnomalies* ouvrir(const QString& commune = QStringLiteral("35238"))
    {
        fenetre = std::make_unique<frmAnomalies>(contexte, commune);
        return fenetre.get();
    }

    // Finds a child of the current window by its object name through Soutien::controle. The
    // default type QWidget suits checks that only need isEnabled or isVisible.
    template <typename T = QWidget>
    T* controle(const char* nom) const
    {
        return Soutien::controle<T>(fenetre.get(), QString::fromLatin1(nom));
    }
    QListView* liste() const { return controle<QListView>("File1"); }
    QComboBox* combo(const char* nom) const { return controle<QComboBox>(nom); }
    QPushButton* bouton(const char* nom) const { return controle<QPushButton>(nom); }
    QString total() const { return controle<QLabel>("lblNb_anomalies")->text(); }
    QString texte(const char* nom) const { return controle<QLineEdit>(nom)->text(); }

    // Selects these rows; the current entry is the last one given (none: no current entry).
    void choisir(const QList<int>& lignes, bool avecCourant = true) const
    {
        QItemSelectionModel* selection = liste()->selectionModel();
        selection->clear();
        for (int ligne : lignes)
            selection->select(liste()->model()->index(ligne, 0), QItemSelectionModel::Select);
        if (avecCourant && !lignes.isEmpty())
            selection->setCurrentIndex(liste()->model()->index(lignes.last(), 0),
                                       QItemSelectionModel::NoUpdate);
    }

    QStringList choisis() const
    {
        QStringList noms;
        QModelIndexList lignes = liste()->selectionModel()->selectedIndexes();
        // selectedIndexes() follows the order of selection, not of the list. Sorting the indexes
        // by row gives the names in list order, which the expected lists use.
        std::sort(lignes.begin(), lignes.end());
        for (const QModelIndex& index : lignes)
            noms << index.data().toString();
        return noms;
    }

    QStringList dans(const QString& chemin) const
    {
        // Only plain files are listed, sorted by name. A folder that a test puts in the
        // destination, as in deplacementInterrompu, does not show up here.
        return QDir(chemin).entryList(QDir::Files, QDir::Name);
    }

    // Members are destroyed in reverse order. The window goes first, then the context with its
    // database, and the temporary folder is removed last, once nothing holds its files open.
    QTemporaryDir dossier;
    Contexte contexte;
    QString anomalies;
    QString destination;
    std::unique_ptr<frmAnomalies> fenetre;
};

// A file named by raw bytes (not UTF-8), with its content.
void creerNatif(const QByteArray& chemin, const QByteArray& contenu)
{
    // POSIX open takes the bytes as they are, so the name reaches the file system without any
    // QString conversion. If the open or a short write fails, qFatal ends the run before close is
    // reached.
    const int fd = ::open(chemin.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, contenu.constData(), size_t(contenu.size())) != contenu.size())
        qFatal("fichier de test");
    ::close(fd);
}

// The content of a file named by raw bytes; a null array when it is not there.
QByteArray lireNatif(const QByteArray& chemin)
{
    // Reads at most 4096 bytes, which is more than any test content. A missing file gives a null
    // array, while an existing file always gives a non-null one.
    const int fd = ::open(chemin.constData(), O_RDONLY);
    if (fd < 0)
        return QByteArray();
    QByteArray contenu(4096, '\0');
    const ssize_t n = ::read(fd, contenu.data(), size_t(contenu.size()));
    ::close(fd);
    // A read error (-1) is clamped to zero, which leaves an empty array.
    contenu.truncate(qMax<ssize_t>(n, 0));
    // Keeps an existing but empty file distinct from an absent one by returning a non-null empty
    // array.
    return contenu.isNull() ? QByteArray("") : contenu;
}

// What the screen shows of the widget: the window's last painting, not a new one.
QImage aLEcran(QWidget* widget)
{
    // grabWindow copies the pixels the screen holds for the top-level window, without painting it
    // again. The copy is then cut down to the widget's rectangle, mapped into window coordinates.
    QWidget* fenetre = widget->window();
    const QPixmap ecran = fenetre->screen()->grabWindow(fenetre->winId());
    return ecran.copy(QRect(widget->mapTo(fenetre, QPoint(0, 0)), widget->size())).toImage();
}

// How the progress panel on screen differs from the panel as its texts stand: empty when
// the screen shows it whole and up to date, with `fichier` (a full path) as the file.
QString ecartPanneau(const Poste& p, const QString& fichier)
{
    // Makes three checks: the panel is visible, txtFichier shows the native form of the expected
    // path, and the screen pixels match a fresh render of the panel.
    auto* panneau = p.controle<QFrame>("picMessage");
    QStringList ecarts;
    if (!panneau->isVisible())
        ecarts << QStringLiteral("panel hidden");
    if (p.texte("txtFichier") != QDir::toNativeSeparators(fichier))
        ecarts << QStringLiteral("file ") + p.texte("txtFichier");
    const QImage vu = aLEcran(panneau);
    // QWidget::grab paints the panel as its texts stand now. The conversion to the screen image's
    // format lets QImage equality compare pixels rather than formats.
    const QImage attendu = panneau->grab().toImage().convertToFormat(vu.format());
    if (vu != attendu)
        ecarts << QStringLiteral("the screen shows another panel (title %1, file %2, %3)")
                      .arg(p.texte("txtTitre"), p.texte("txtFichier"), p.texte("txtInfo"));
    return ecarts.join(QStringLiteral("; "));
}

// The texts of every message recorded so far, in the order they were shown.
QStringList textes()
{
    QStringList liste;
    for (const MessageAffiche& m : Scripts::messages().demandes())
        liste << m.texte;
    return liste;
}

} // namespace

// Every question answered Yes, every file sent, the printer set-up accepted: what the
// operations then show is what each test checks.
// Set by toutAccepter(): the test scripted more answers than it may use.
bool reponsesEnTrop = false;

// Every question answered yes, every launch and printer set-up successful, whatever the
// operation asks.
void toutAccepter()
{
    // Set first, so cleanup drops whatever part of these answers the operation leaves unused.
    reponsesEnTrop = true;
    // Four answers cover the most any operation here asks for: one confirmation and three launches
    // for three files.
    for (int i = 0; i < 4; ++i) {
        Scripts::messages().ajouter(Reponse::Oui);
        Scripts::shell().ajouter(ResultatShell::Reussi);
    }
    // One accepted printer set-up, for an operation that asks for it.
    Scripts::impression().ajouter({true});
}

// Each private slot is a test that QTest runs in turn, with init before it and cleanup after it. A
// slot ending in _data supplies the rows of the slot with the same name.
class TestFenetre : public QObject
{
    Q_OBJECT

private slots:
    // Clears the flag before Soutien::debutTest starts the test's scripted seams.
    void init()
    {
        reponsesEnTrop = false;
        Soutien::debutTest();
    }
    // The scripts are emptied before Soutien::finTest, and only when toutAccepter was used.
    // Answers that a test queued by hand are still there when finTest runs.
    void cleanup()
    {
        // The answers of toutAccepter() that the operation did not need are not a fault.
        if (reponsesEnTrop) {
            Scripts::messages().effacer();
            Scripts::shell().effacer();
            Scripts::impression().effacer();
            Scripts::dialogues().effacer();
        }
        Soutien::finTest();
    }

    // The open extension is doc and the print extension pdf. Of the five files, only the three
    // 35238 files with either extension are listed. notes.txt and the Nantes file are left out.
    void chargement()
    {
        Poste p({"35238-00002.pdf", "35238-00001.pdf", "35238-00001.doc", "44109-00001.pdf",
                 "notes.txt"},
                QStringLiteral("doc"), QStringLiteral("pdf"));
        frmAnomalies* f = p.ouvrir();
        QCOMPARE(f->windowTitle(), QStringLiteral("Gestion des fichiers d'anomalies"));
        QComboBox* communes = p.combo("cboInsee_0");
        QComboBox* numeros = p.combo("cboInsee_1");
        QStringList libelles;
        QStringList caches;
        // cboInsee_0 shows "code - name" and the hidden cboInsee_1 holds the bare codes at the
        // same indexes.
        for (int i = 0; i < communes->count(); ++i) {
            libelles << communes->itemText(i);
            caches << numeros->itemText(i);
        }
        QCOMPARE(libelles, (QStringList{"2A004 - Ajaccio", "35238 - Rennes", "44109 - Nantes"}));
        QCOMPARE(caches, (QStringList{"2A004", "35238", "44109"}));
        QVERIFY(numeros->isHidden());
        QCOMPARE(communes->currentIndex(), 1);
        QCOMPARE(p.combo("cboType")->count(), 3);
        QCOMPARE(p.combo("cboType")->currentIndex(), 0);
        // With kind 0 and commune 35238, the pattern joins both extensions behind the code. The
        // list comes out sorted by name, so 35238-00001.doc comes before 35238-00001.pdf.
        QCOMPARE(f->motif(), QStringLiteral("35238*.pdf;35238*.doc"));
        QCOMPARE(f->fichiers(),
                 (QStringList{"35238-00001.doc", "35238-00001.pdf", "35238-00002.pdf"}));
        QCOMPARE(p.total(), QStringLiteral("Liste des anomalies (total: 3 fichiers)"));
        // The last file is selected and current.
        QCOMPARE(p.choisis(), QStringList{"35238-00002.pdf"});
        QCOMPARE(p.liste()->currentIndex().row(), 2);
        QVERIFY(p.controle<QFrame>("picMessage")->isHidden());

        // Kind 1 is the open extension alone: one doc file, selected as the last entry of the new
        // list.
        p.combo("cboType")->setCurrentIndex(1);
        QCOMPARE(f->motif(), QStringLiteral("35238*.doc"));
        QCOMPARE(p.total(), QStringLiteral("Liste des anomalies (total: 1 fichiers)"));
        QCOMPARE(p.choisis(), QStringList{"35238-00001.doc"});

        // Another commune keeps the kind.
        p.combo("cboType")->setCurrentIndex(2);
        // Picking Nantes moves the hidden code combo to the same index. The pdf kind chosen before
        // is kept.
        communes->setCurrentIndex(2);
        QCOMPARE(numeros->currentIndex(), 2);
        QCOMPARE(f->motif(), QStringLiteral("44109*.pdf"));
        QCOMPARE(f->fichiers(), QStringList{"44109-00001.pdf"});

        // No commune: nothing; then a kind: that kind for every commune.
        communes->setCurrentIndex(-1);
        QCOMPARE(f->fichiers(), QStringList());
        QCOMPARE(p.total(), QStringLiteral("Liste des anomalies (total: 0 fichiers)"));
        p.combo("cboType")->setCurrentIndex(0);
        QCOMPARE(f->motif(), QStringLiteral("*.pdf;*.doc"));
        QCOMPARE(f->fichiers().size(), 4);
        // Loading and every change of combo show no message at all.
        QVERIFY(Scripts::messages().demandes().isEmpty());
    }

    void communesIllisibles()
    {
        Poste p({"35238-00001.pdf", "44109-00001.pdf"});
        {
            // A second SQLite connection to the same database file renames the communes table, so
            // the window cannot read it.
            QSqlDatabase autre =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("autre"));
            autre.setDatabaseName(p.dossier.filePath(QStringLiteral("planorama.mdb")));
            QVERIFY(autre.open());
            QSqlQuery requete(autre);
            QVERIFY(requete.exec(QStringLiteral("ALTER TABLE villes RENAME TO ailleurs")));
            // The block ends the query and the connection handle before removeDatabase. Qt
            // requires that no handle to the named connection is still in use when it is removed.
            autre.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("autre"));
        // The window still opens: one critical message naming the table, an empty commune combo,
        // and the kind pattern without a code prefix.
        frmAnomalies* f = p.ouvrir();
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
        QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("villes")));
        QCOMPARE(p.combo("cboInsee_0")->count(), 0);
        // The files of the kind chosen, whatever their commune, and so after a refresh.
        const QStringList tous{"35238-00001.pdf", "44109-00001.pdf"};
        QCOMPARE(f->motif(), QStringLiteral("*.pdf"));
        QCOMPARE(f->fichiers(), tous);
        QCOMPARE(p.total(), QStringLiteral("Liste des anomalies (total: 2 fichiers)"));
        // A refresh lists the same files and does not repeat the critical message. The count stays
        // at one.
        p.bouton("cmdRafraichir")->click();
        QCOMPARE(f->fichiers(), tous);
        QCOMPARE(p.total(), QStringLiteral("Liste des anomalies (total: 2 fichiers)"));
        QCOMPARE(Scripts::messages().demandes().size(), 1);
    }

    // The commune handed to the window: blanks around a known code still match it, but another
    // case or an unknown or empty code leaves no commune chosen (-1), so the pattern has no
    // prefix. Both extensions are pdf, so there is one kind.
    void ouverture_data()
    {
        QTest::addColumn<QString>("commune");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("motif");
        QTest::newRow("commune de la fenêtre principale") << "35238" << 1 << "35238*.pdf";
        QTest::newRow("avec des blancs") << " 2A004 " << 0 << "2A004*.pdf";
        QTest::newRow("casse différente") << "2a004" << -1 << "*.pdf";
        QTest::newRow("absente de la liste") << "99999" << -1 << "*.pdf";
        QTest::newRow("aucune") << "" << -1 << "*.pdf";
    }

    void ouverture()
    {
        QFETCH(QString, commune);
        QFETCH(int, position);
        QFETCH(QString, motif);
        Poste p({"35238-00001.pdf", "2A004-00001.pdf"});
        frmAnomalies* f = p.ouvrir(commune);
        QCOMPARE(p.combo("cboInsee_0")->currentIndex(), position);
        QCOMPARE(p.combo("cboType")->count(), 1);
        QCOMPARE(p.combo("cboType")->itemText(0),
                 QStringLiteral("Tous les fichiers d'anomalies (*.pdf)"));
        QCOMPARE(f->motif(), motif);
    }

    // Each row gives the typed text, whether the input box is accepted, the expected selection in
    // list order, and the expected message (empty for none).
    void recherche_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<bool>("accepte");
        QTest::addColumn<QStringList>("choisis");
        QTest::addColumn<QString>("message");
        // Listed: 44101B.pdf, 44109a.pdf, 44109C.pdf; the last is selected at loading.
        QTest::newRow("premier dans l'ordre de la liste")
            << "4410" << true << QStringList{"44101B.pdf", "44109C.pdf"} << "";
        // A leading blank and capitals still find 44109a.pdf, so the match ignores both.
        QTest::newRow("capitales") << " 44109A" << true << QStringList{"44109a.pdf", "44109C.pdf"}
                                   << "";
        // No match keeps the selection and shows an information message.
        QTest::newRow("aucun") << "35" << true << QStringList{"44109C.pdf"}
                               << "Pas de fichier trouvé.";
        // A cancelled input box changes nothing and shows no message.
        QTest::newRow("annulée") << "4410" << false << QStringList{"44109C.pdf"} << "";
    }

    // The window opens with no commune, so all three pdf files are listed. One input answer is
    // queued: the text, or std::nullopt for a cancelled box.
    void recherche()
    {
        QFETCH(QString, saisie);
        QFETCH(bool, accepte);
        QFETCH(QStringList, choisis);
        QFETCH(QString, message);
        Poste p({"44109a.pdf", "44101B.pdf", "44109C.pdf"});
        p.ouvrir(QString());
        Scripts::saisies().ajouter(accepte ? std::optional<QString>(saisie) : std::nullopt);
        p.bouton("cmdRechercher")->click();
        QCOMPARE(Scripts::saisies().derniere().invite,
                 QStringLiteral("Saisissez le nom du fichier à rechercher:"));
        QCOMPARE(Scripts::saisies().derniere().titre, QStringLiteral("PLANORAMA"));
        QCOMPARE(p.choisis(), choisis);
        QCOMPARE(textes(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    }

    // With nothing listed, the search asks for no input and only says that no file exists.
    void rechercheListeVide()
    {
        Poste p({});
        p.ouvrir();
        p.bouton("cmdRechercher")->click();
        QCOMPARE(Scripts::saisies().nombre(), 0);
        QCOMPARE(textes(), QStringList{"Aucun fichier n'existe."});
    }

    // Each row gives the operation, the number of files selected, the messages expected in order,
    // the progress text, the files left in the anomalies folder, the files in the destination, and
    // the shell verb used.
    void operations_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("nombre");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("progression");
        QTest::addColumn<QStringList>("restent");
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<int>("verbe"); // -1: nothing launched

        // Listed: 35238-00001.pdf, 35238-00002.pdf, 35238-00003.pdf; the first one alone, or
        // all three, are selected. {chemin} is the first file in the anomalies folder.
        const QStringList tous{"35238-00001.pdf", "35238-00002.pdf", "35238-00003.pdf"};
        const QStringList premier{"35238-00001.pdf"};
        const QStringList autres{"35238-00002.pdf", "35238-00003.pdf"};
        // The two endings of the launch messages: one names the file, the other speaks of all
        // files sent.
        const QString envoye = "]\na été envoyé à l'application associée.";
        const QString envoyes =
            "\n\nLes fichiers sélectionnés ont été envoyés à l'application associée.";
        const QString copier = "Êtes vous sûr(e) de vouloir copier le ou les fichiers d'anomalies "
                               "sélectionnés ?";
        const QString deplacer = "Êtes vous sûr(e) de vouloir déplacer le ou les fichiers "
                                 "d'anomalies sélectionnés ?";
        const QString supprimer =
            "Êtes vous sûr(e) de vouloir supprimer le ou les fichiers d'anomalies sélectionnés "
            "?\nAttention: toute suppression est définitive. Il est impossible de récupérer le "
            "fichier supprimé.";
        // The verbs are stored as int because the column is declared int.
        const int ouvrir = int(VerbeShell::Ouvrir);
        const int imprimer = int(VerbeShell::Imprimer);

        // Opening and printing ask no question, so each row expects a single message. Nothing
        // reaches the destination, and all three files stay.
        QTest::newRow("ouvrir 1") << Operation::Ouvrir << 1
                                  << QStringList{"OUVERTURE DU FICHIER D'ANOMALIE\n\nLe fichier [{chemin}" + envoye}
                                  << "Veuillez patienter...(1 fichier ouvert)" << tous
                                  << QStringList{} << ouvrir;
        QTest::newRow("ouvrir 3") << Operation::Ouvrir << 3
                                  << QStringList{"OUVERTURE DES FICHIERS D'ANOMALIE" + envoyes}
                                  << "Veuillez patienter...(3 fichiers ouverts)" << tous
                                  << QStringList{} << ouvrir;
        QTest::newRow("imprimer 1") << Operation::Imprimer << 1
                                    << QStringList{"IMPRESSION DU FICHIER D'ANOMALIE\n\nLe fichier [{chemin}" + envoye}
                                    << "Veuillez patienter...(1 fichier imprimé)" << tous
                                    << QStringList{} << imprimer;
        QTest::newRow("imprimer 3") << Operation::Imprimer << 3
                                    << QStringList{"IMPRESSION DES FICHIERS D'ANOMALIE" + envoyes}
                                    << "Veuillez patienter...(3 fichiers imprimés)" << tous
                                    << QStringList{} << imprimer;
        // Copy and move first ask a question and then report. A copy leaves every source file in
        // place.
        QTest::newRow("copier 1")
            << Operation::Copier << 1
            << QStringList{copier, "COPIE DU FICHIER D'ANOMALIE\n\nLe fichier [{chemin}]\na été copié."}
            << "Veuillez patienter...(1 fichier copié)" << tous << premier << -1;
        QTest::newRow("copier 3")
            << Operation::Copier << 3
            << QStringList{copier, "COPIE DES FICHIERS D'ANOMALIE\n\nLes fichiers sélectionnés ont été copiés."}
            << "Veuillez patienter...(3 fichiers copiés)" << tous << tous << -1;
        QTest::newRow("déplacer 1")
            << Operation::Deplacer << 1
            << QStringList{deplacer, "DEPLACEMENT DU FICHIER D'ANOMALIE\n\nLe fichier [{chemin}]\na été déplacé."}
            << "Veuillez patienter...(1 fichier déplacé)" << autres << premier << -1;
        QTest::newRow("déplacer 3")
            << Operation::Deplacer << 3
            << QStringList{deplacer, "DEPLACEMENT DES FICHIERS D'ANOMALIE\n\nLes fichiers sélectionnés ont été déplacés."}
            << "Veuillez patienter...(3 fichiers déplacés)" << QStringList{} << tous << -1;
        // The delete question adds a line with the count, in singular or plural: "1 fichier sera"
        // or "3 fichiers seront".
        QTest::newRow("supprimer 1")
            << Operation::Supprimer << 1
            << QStringList{supprimer + "\n1 fichier sera supprimé.",
                           "SUPPRESSION DU FICHIER D'ANOMALIE\n\nLe fichier [{chemin}]\na été supprimé."}
            << "Veuillez patienter...(1 fichier supprimé)" << autres << QStringList{} << -1;
        QTest::newRow("supprimer 3")
            << Operation::Supprimer << 3
            << QStringList{supprimer + "\n3 fichiers seront supprimés.",
                           "SUPPRESSION DES FICHIERS D'ANOMALIE\n\nLes fichiers sélectionnés ont été supprimés."}
            << "Veuillez patienter...(3 fichiers supprimés)" << QStringList{} << QStringList{} << -1;
    }

    // The files are created out of order, and the listing sorts them.
    void operations()
    {
        QFETCH(Operation, operation);
        QFETCH(int, nombre);
        QFETCH(QStringList, messages);
        QFETCH(QString, progression);
        QFETCH(QStringList, restent);
        QFETCH(QStringList, copies);
        QFETCH(int, verbe);
        Poste p({"35238-00003.pdf", "35238-00001.pdf", "35238-00002.pdf"});
        frmAnomalies* f = p.ouvrir();
        // Selected from the last to the first: handled in list order all the same.
        p.choisir(nombre == 1 ? QList<int>{0} : QList<int>{2, 0, 1});
        // A folder answer is queued even for operations that never ask for one. toutAccepter's
        // flag makes cleanup drop it when unused.
        Scripts::dialogues().ajouter(p.destination);
        toutAccepter();
        p.bouton(NomsBoutons[int(operation)])->click();

        // The messages name the file with native separators. {chemin} in the expected texts
        // becomes this path.
        const QString chemin = QDir::toNativeSeparators(p.anomalies + "/35238-00001.pdf");
        QCOMPARE(textes(), QStringList(messages).replaceInStrings("{chemin}", chemin));
        const bool versDossier = operation == Operation::Copier || operation == Operation::Deplacer;
        QCOMPARE(Scripts::dialogues().nombre(), versDossier ? 1 : 0);
        if (versDossier)
            QCOMPARE(Scripts::dialogues().derniere().titre,
                     QStringLiteral("Selectionnez le dossier dans lequel vont être %1 le ou les "
                                    "fichiers d'anomalies sélectionnés:")
                         .arg(operation == Operation::Copier ? "copiés" : "déplacés"));
        // Rows with two messages start with the confirmation question. The last message is always
        // the information report.
        if (messages.size() > 1)
            QCOMPARE(Scripts::messages().demandes().first().icone, IconeMessage::Question);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(p.texte("txtInfo"), progression);
        // txtFichier ends on the last file handled in list order: 00001 when one file is selected,
        // 00003 when three are.
        QCOMPARE(p.texte("txtFichier"),
                 QDir::toNativeSeparators(p.anomalies + "/35238-0000" + QString::number(nombre) + ".pdf"));
        QCOMPARE(p.dans(p.anomalies), restent);
        QCOMPARE(p.dans(p.destination), copies);
        // Only opening and printing launch anything, one request per file. Request i targets file
        // i+1, with the path in forward-slash form.
        QCOMPARE(Scripts::shell().demandes().size(), verbe < 0 ? 0 : nombre);
        for (int i = 0; i < Scripts::shell().demandes().size(); ++i) {
            QCOMPARE(int(Scripts::shell().demandes()[i].verbe), verbe);
            QCOMPARE(Scripts::shell().demandes()[i].cible,
                     p.anomalies + "/35238-0000" + QString::number(i + 1) + ".pdf");
        }
        // Back to idle; the list follows the folder after the operations that change it.
        QVERIFY(p.controle<QFrame>("picMessage")->isHidden());
        QVERIFY(p.liste()->isEnabled());
        QCOMPARE(f->fichiers(), restent);
        QCOMPARE(p.total(),
                 QStringLiteral("Liste des anomalies (total: %1 fichiers)").arg(restent.size()));
    }

    // The message shown when the list is empty. Opening says no file exists, while the other
    // operations name what they could not do.
    void listeVide_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("ouvrir") << Operation::Ouvrir << "Aucun fichier n'existe.";
        QTest::newRow("imprimer") << Operation::Imprimer << "Aucun fichier à imprimer.";
        QTest::newRow("copier") << Operation::Copier << "Aucun fichier à copier.";
        QTest::newRow("déplacer") << Operation::Deplacer << "Aucun fichier à déplacer.";
        QTest::newRow("supprimer") << Operation::Supprimer << "Aucun fichier à supprimer.";
    }

    void listeVide()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, message);
        // The window opens on 35238, but the only file belongs to 44109, so the list is empty.
        Poste p({"44109-00001.pdf"});
        p.ouvrir();
        toutAccepter();
        p.bouton(NomsBoutons[int(operation)])->click();
        QCOMPARE(textes(), QStringList{message});
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);

        // A selection without a current entry, then no selection at all.
        p.fenetre.reset();
        Poste q({"35238-00001.pdf", "35238-00002.pdf"});
        q.ouvrir();
        // Earlier messages are forgotten, so only the two expected below are compared.
        Scripts::messages().effacer();
        q.choisir({0}, false);
        // Makes sure there is no current entry while row 0 stays selected.
        q.liste()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        q.bouton(NomsBoutons[int(operation)])->click();
        q.choisir({});
        q.bouton(NomsBoutons[int(operation)])->click();
        // The two cases give different texts: without a current entry the message reads
        // "Selectionnez" with no accent, and with no selection it reads "Sélectionnez". Neither
        // launches anything or touches a file.
        QCOMPARE(textes(), (QStringList{"Selectionnez un fichier dans la liste.",
                                        "Sélectionnez un fichier dans la liste."}));
        QCOMPARE(Scripts::shell().demandes().size(), 0);
        QCOMPARE(q.dans(q.anomalies).size(), 2);
    }

    // confirme false answers No to the question. confirme true answers Yes, and then the folder
    // browser returns an empty path, which counts as cancelled. Deleting has no folder, so it has
    // only the No row.
    void renoncer_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("confirme");
        QTest::newRow("copier, non") << Operation::Copier << false;
        QTest::newRow("copier, dossier annulé") << Operation::Copier << true;
        QTest::newRow("déplacer, non") << Operation::Deplacer << false;
        QTest::newRow("déplacer, dossier annulé") << Operation::Deplacer << true;
        QTest::newRow("supprimer, non") << Operation::Supprimer << false;
    }

    void renoncer()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, confirme);
        Poste p({"35238-00001.pdf"});
        p.ouvrir();
        // This answer is queued before toutAccepter's, so it is the one that reaches the question.
        Scripts::messages().ajouter(confirme ? Reponse::Oui : Reponse::Non);
        Scripts::dialogues().ajouter(QString());
        toutAccepter();
        p.bouton(NomsBoutons[int(operation)])->click();
        // Only the question was shown. No report follows and no file is handled.
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::dialogues().nombre(), confirme ? 1 : 0);
        QCOMPARE(p.dans(p.anomalies), QStringList{"35238-00001.pdf"});
        QCOMPARE(p.dans(p.destination), QStringList());
        // The progress text carries no count, since no file was handled.
        QCOMPARE(p.texte("txtInfo"), QStringLiteral("Veuillez patienter..."));
    }

    void versLeMemeDossier_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("erreur");
        QTest::newRow("copier") << Operation::Copier
                                << "Une erreur est intervenue lors de la copie d'un fichier.";
        QTest::newRow("déplacer") << Operation::Deplacer
                                  << "Une erreur est intervenue lors du déplacement d'un fichier.";
    }

    // The destination is the anomalies folder itself. The question is answered Yes, and the first
    // file then fails with a critical message. Both files stay where they were.
    void versLeMemeDossier()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, erreur);
        Poste p({"35238-00001.pdf", "35238-00002.pdf"});
        p.ouvrir();
        p.choisir({0, 1});
        // The folder as the browser gives it, without its closing separator.
        Scripts::dialogues().ajouter(p.anomalies);
        toutAccepter();
        p.bouton(NomsBoutons[int(operation)])->click();
        // Two messages: the confirmation and the error for the first file. The second file is
        // never tried.
        QCOMPARE(Scripts::messages().demandes().size(), 2);
        // Every copy would be the file itself: it stops at the first.
        QCOMPARE(Scripts::messages().derniere().texte,
                 erreur + QStringLiteral("\n\nLe fichier [") +
                     QDir::toNativeSeparators(p.anomalies + "/35238-00001.pdf") + QLatin1Char(']'));
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
        QCOMPARE(p.dans(p.anomalies), (QStringList{"35238-00001.pdf", "35238-00002.pdf"}));
        QCOMPARE(p.texte("txtInfo"), QStringLiteral("Veuillez patienter..."));
        QVERIFY(p.controle<QFrame>("picMessage")->isHidden());
    }

    void versUnFichierPropre_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("copier") << Operation::Copier;
        QTest::newRow("déplacer") << Operation::Deplacer;
    }

    // The destination, reached through a link, holds the program's INI file under the name
    // of the second file: refused before any file is handled.
    void versUnFichierPropre()
    {
        // The INI file is written in the destination under the name of the second anomaly file.
        // The configuration points to it, and the browser returns a symbolic link to the
        // destination.
        QFETCH(Operation, operation);
        Poste p({"35238-00001.pdf", "35238-00002.pdf"});
        const QString ini = p.destination + "/35238-00002.pdf";
        QFile fichierIni(ini);
        QVERIFY(fichierIni.open(QIODevice::WriteOnly));
        QVERIFY(fichierIni.write("[PARAMETRES]") > 0);
        fichierIni.close();
        p.contexte.config.cheminIni = ini;
        const QString lien = p.dossier.filePath(QStringLiteral("lien"));
        // QFile::link makes a symbolic link on Unix, so the check has to see through the link to
        // find the INI file.
        QVERIFY(QFile::link(p.destination, lien));
        frmAnomalies* f = p.ouvrir();
        p.choisir({0, 1});
        Scripts::dialogues().ajouter(lien);
        toutAccepter();
        p.bouton(NomsBoutons[int(operation)])->click();

        // Two messages: the confirmation and the refusal, which names the path as given through
        // the link. The first file is not copied either, and both source files stay, even for a
        // move.
        QCOMPARE(Scripts::messages().demandes().size(), 2);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Le fichier %1 ne peut pas être remplacé: c'est le fichier de "
                                "paramètres du programme, en cours d'utilisation.")
                     .arg(QDir::toNativeSeparators(lien + "/35238-00002.pdf")));
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
        QVERIFY(fichierIni.open(QIODevice::ReadOnly));
        QCOMPARE(fichierIni.readAll(), QByteArray("[PARAMETRES]"));
        QCOMPARE(p.dans(p.destination), QStringList{"35238-00002.pdf"});
        QCOMPARE(p.dans(p.anomalies), (QStringList{"35238-00001.pdf", "35238-00002.pdf"}));
        QCOMPARE(f->fichiers().size(), 2);
        QVERIFY(p.controle<QFrame>("picMessage")->isHidden());
    }

    // resteIci tells whether the file is still in the anomalies folder afterwards, and copie
    // whether a copy stands in the destination.
    void nomNonUtf8_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("resteIci");
        QTest::addColumn<bool>("copie");
        QTest::newRow("ouvrir") << Operation::Ouvrir << true << false;
        QTest::newRow("imprimer") << Operation::Imprimer << true << false;
        QTest::newRow("copier") << Operation::Copier << true << true;
        QTest::newRow("déplacer") << Operation::Deplacer << false << true;
        QTest::newRow("supprimer") << Operation::Supprimer << false << false;
    }

    // A name in Latin-1 is listed, counted, shown with the replacement mark, and every
    // operation reaches the real file through its bytes.
    void nomNonUtf8()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, resteIci);
        QFETCH(bool, copie);
        Poste p({"35238-00001.pdf"});
        // These bytes are not valid UTF-8, so decodeName yields replacement characters, as checked
        // next.
        const QByteArray nom("35238-\xe9t\xe9.pdf");
        // The path is built from bytes, so the real file is reached without going through a
        // QString.
        const QByteArray natif = QFile::encodeName(p.anomalies) + '/' + nom;
        creerNatif(natif, "latin");
        const QString texte = QFile::decodeName(nom);
        QVERIFY(texte.contains(QChar::ReplacementCharacter));
        frmAnomalies* f = p.ouvrir();
        // The file is listed second, after 35238-00001.pdf, and counted in the total.
        QCOMPARE(f->fichiers(), (QStringList{"35238-00001.pdf", texte}));
        QCOMPARE(p.total(), QStringLiteral("Liste des anomalies (total: 2 fichiers)"));

        // Only the raw-named file is selected.
        p.choisir({1});
        Scripts::dialogues().ajouter(p.destination);
        toutAccepter();
        p.bouton(NomsBoutons[int(operation)])->click();

        // Messages show the name as decoded, with its replacement mark.
        const QString chemin = QDir::toNativeSeparators(p.anomalies + QLatin1Char('/') + texte);
        QVERIFY2(Scripts::messages().derniere().texte.contains(QStringLiteral("[") + chemin + "]"),
                 qPrintable(Scripts::messages().derniere().texte));
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        // Reads through the raw bytes, so it shows whether the real file was kept, moved or
        // deleted.
        QCOMPARE(lireNatif(natif), resteIci ? QByteArray("latin") : QByteArray());
        QCOMPARE(lireNatif(QFile::encodeName(p.destination) + '/' + nom),
                 copie ? QByteArray("latin") : QByteArray());
        if (operation == Operation::Ouvrir || operation == Operation::Imprimer) {
            QCOMPARE(Scripts::shell().demandes().size(), 1);
            // For opening and printing, the path handed to the shell is readable and gives the raw
            // file's content.
            QFile lance(Scripts::shell().demandes().constFirst().cible);
            QVERIFY(lance.open(QIODevice::ReadOnly));
            QCOMPARE(lance.readAll(), QByteArray("latin"));
            lance.close();
            // The link lives in the run's temporary folder, gone at the program's end; the
            // file stays.
            QVERIFY(lance.fileName().startsWith(QDir::tempPath() + QStringLiteral("/planorama-")));
            // Deleting the run's temporaries removes the link but leaves the anomaly file
            // untouched.
            Temporaires::supprimer();
            QVERIFY(!QFileInfo(lance.fileName()).isSymLink());
            QCOMPARE(lireNatif(natif), QByteArray("latin"));
        }
        // The other file is not touched in any row.
        QCOMPARE(p.dans(p.anomalies).contains("35238-00001.pdf"), true);
    }

    void deplacementInterrompu()
    {
        Poste p({"35238-00001.pdf", "35238-00002.pdf", "35238-00003.pdf"});
        frmAnomalies* f = p.ouvrir();
        // A folder named like the second file sits in the destination, so that move fails: the
        // copy cannot take the place of a directory (EISDIR).
        QVERIFY(QDir(p.destination).mkdir(QStringLiteral("35238-00002.pdf")));
        p.choisir({0, 1, 2});
        // The trailing separator on the destination must not change the paths built from it.
        Scripts::dialogues().ajouter(p.destination + QLatin1Char('/'));
        toutAccepter();
        p.bouton("cmdSauver")->click();
        // Two messages: the confirmation and the error, which names the second file and ends with
        // the system's text for EISDIR.
        QCOMPARE(textes().size(), 2);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Une erreur est intervenue lors du déplacement d'un fichier.\n\n"
                                "Le fichier [") +
                     QDir::toNativeSeparators(p.anomalies + "/35238-00002.pdf") + QLatin1Char(']') +
                     QStringLiteral("\nLa copie n'a pas pu prendre la place du fichier de destination: ") +
                     QString::fromLocal8Bit(std::strerror(EISDIR)));
        // The first file is moved, the move stops at the second, and the third is never tried.
        QCOMPARE(p.dans(p.destination), QStringList{"35238-00001.pdf"});
        QCOMPARE(p.dans(p.anomalies), (QStringList{"35238-00002.pdf", "35238-00003.pdf"}));
        // The list is not read again: the file moved still shows until a refresh.
        QCOMPARE(f->fichiers().size(), 3);
        QCOMPARE(p.texte("txtInfo"), QStringLiteral("Veuillez patienter...(1 fichier déplacé)"));
        QVERIFY(p.controle<QFrame>("picMessage")->isHidden());
        QVERIFY(p.bouton("cmdSauver")->isEnabled());
        // After a refresh, only the two files left are listed.
        p.bouton("cmdRafraichir")->click();
        QCOMPARE(f->fichiers(), (QStringList{"35238-00002.pdf", "35238-00003.pdf"}));
        // The files still listed stay selected.
        QCOMPARE(p.choisis(), (QStringList{"35238-00002.pdf", "35238-00003.pdf"}));
    }

    // Each row gives the rows selected, the current row, the file removed before the refresh, the
    // selection expected after it in list order, and the current entry expected after it.
    void courantApresRafraichissement_data()
    {
        QTest::addColumn<QList<int>>("choix");
        QTest::addColumn<int>("courant");
        QTest::addColumn<QString>("disparu");
        QTest::addColumn<QStringList>("choisis");
        QTest::addColumn<QString>("nouveauCourant");
        // Listed: 35238-00001.pdf to 35238-00004.pdf.
        QTest::newRow("courant gardé") << QList<int>{1, 2} << 1 << "35238-00004.pdf"
                                       << QStringList{"35238-00002.pdf", "35238-00003.pdf"}
                                       << "35238-00002.pdf";
        // The current 00003 is removed, and 00002, a file still selected, becomes current.
        QTest::newRow("courant disparu") << QList<int>{0, 1, 2} << 2 << "35238-00003.pdf"
                                         << QStringList{"35238-00001.pdf", "35238-00002.pdf"}
                                         << "35238-00002.pdf";
        // The current entry, outside the selection, is removed. The only selected file, 00001,
        // becomes current.
        QTest::newRow("courant hors de la sélection, disparu")
            << QList<int>{0} << 3 << "35238-00004.pdf" << QStringList{"35238-00001.pdf"}
            << "35238-00001.pdf";
    }

    // After a refresh, a file that looks selected can be handled: the current entry is
    // the one it was, or, gone, a selected file.
    void courantApresRafraichissement()
    {
        QFETCH(QList<int>, choix);
        QFETCH(int, courant);
        QFETCH(QString, disparu);
        QFETCH(QStringList, choisis);
        QFETCH(QString, nouveauCourant);
        Poste p({"35238-00001.pdf", "35238-00002.pdf", "35238-00003.pdf", "35238-00004.pdf"});
        p.ouvrir();
        // The selection is made without a current entry, and the current row is then set apart
        // from it, which can lie outside the selection.
        p.choisir(choix, false);
        p.liste()->selectionModel()->setCurrentIndex(p.liste()->model()->index(courant, 0),
                                                     QItemSelectionModel::NoUpdate);
        QVERIFY(QFile::remove(p.anomalies + QLatin1Char('/') + disparu));
        p.bouton("cmdRafraichir")->click();
        QCOMPARE(p.choisis(), choisis);
        QCOMPARE(p.liste()->currentIndex().data().toString(), nouveauCourant);
        // The delete question is answered No. If it comes up as the only message, a current
        // selected file was found, because otherwise the window would ask to select one.
        Scripts::messages().ajouter(Reponse::Non);
        p.bouton("cmdSupprimer")->click();
        QCOMPARE(textes().size(), 1);
        QVERIFY2(textes().constFirst().startsWith(QStringLiteral("Êtes vous sûr(e)")),
                 qPrintable(textes().constFirst()));
    }

    void panneauALEcran_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("ouvrir") << Operation::Ouvrir;
        QTest::newRow("imprimer") << Operation::Imprimer;
        QTest::newRow("copier") << Operation::Copier;
        QTest::newRow("déplacer") << Operation::Deplacer;
        QTest::newRow("supprimer") << Operation::Supprimer;
    }

    // While an operation runs, the screen shows the whole panel as it stands: as each file
    // goes to the user's application (which may take its time), and behind the closing
    // message.
    void panneauALEcran()
    {
        QFETCH(Operation, operation);
        // The window is shown and exposed, so grabWindow reads real screen pixels.
        Poste p({"35238-00001.pdf", "35238-00002.pdf", "35238-00003.pdf"});
        frmAnomalies* f = p.ouvrir();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        p.choisir({0, 1, 2});
        Scripts::dialogues().ajouter(p.destination);
        toutAccepter();
        QStringList ecarts;
        int vus = 0;
        // Counts each look and records how the panel on screen differs from its texts. It also
        // checks that the title is the operation's single-file title.
        const auto regarder = [&](const QString& fichier) {
            ++vus;
            const QString ecart = ecartPanneau(p, fichier);
            if (!ecart.isEmpty())
                ecarts << QFileInfo(fichier).fileName() + QStringLiteral(": ") + ecart;
            if (p.texte("txtTitre") != textesOperation(operation).titreUn)
                ecarts << QStringLiteral("title ") + p.texte("txtTitre");
        };
        // Each launch triggers a look with the file being sent.
        Scripts::shell().definirTemoin([&](const Shell::Appel& appel) { regarder(appel.cible); });
        // Only the information report triggers a look. By then the last file, 00003, is the one
        // shown. The confirmation question uses another icon and is skipped.
        Scripts::messages().definirTemoin([&](const MessageAffiche& m) {
            if (m.icone == IconeMessage::Information)
                regarder(p.anomalies + "/35238-00003.pdf");
        });
        p.bouton(NomsBoutons[int(operation)])->click();
        // The observers are cleared before the checks, so they do not outlive the locals they
        // capture by reference.
        Scripts::shell().definirTemoin({});
        Scripts::messages().definirTemoin({});
        QCOMPARE(ecarts.join(QLatin1Char('\n')), QString());
        const bool lanceur = operation == Operation::Ouvrir || operation == Operation::Imprimer;
        // Opening and printing look four times, once per launch and once at the report. The other
        // operations look only at the report.
        QCOMPARE(vus, lanceur ? 4 : 1);
        QCOMPARE(p.texte("txtInfo"), texteProgression(operation, 3));
    }

    void fermetureEnCours_data()
    {
        // Three ways of closing, each waiting in the event queue: a queued click on Fermer, a
        // posted Escape key, and a posted close event.
        QTest::addColumn<std::function<void(frmAnomalies*)>>("fermer");
        QTest::newRow("Fermer") << std::function<void(frmAnomalies*)>([](frmAnomalies* f) {
            QMetaObject::invokeMethod(Soutien::bouton(f, QStringLiteral("cmdFermer")), "click",
                                      Qt::QueuedConnection);
        });
        QTest::newRow("Échap") << std::function<void(frmAnomalies*)>([](frmAnomalies* f) {
            QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape,
                                                         Qt::NoModifier));
        });
        QTest::newRow("case de fermeture")
            << std::function<void(frmAnomalies*)>(
                   [](frmAnomalies* f) { QCoreApplication::postEvent(f, new QCloseEvent); });
    }

    // Closing the window while files go to the user's application (the user's click waits
    // in the event queue): the file being handled is done, the others are left, and the
    // window closes without its closing message.
    void fermetureEnCours()
    {
        // Only one launch result is queued. The observer of that first launch queues the close,
        // then sleeps past the window's 50 ms interval, so the next step takes the events.
        QFETCH(std::function<void(frmAnomalies*)>, fermer);
        Poste p({"35238-00001.pdf", "35238-00002.pdf", "35238-00003.pdf"});
        frmAnomalies* f = p.ouvrir();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        p.choisir({0, 1, 2});
        Scripts::shell().ajouter(ResultatShell::Reussi);
        Scripts::shell().definirTemoin([&](const Shell::Appel&) {
            fermer(f);
            // The panel is drawn again, and the events taken, at most every 50 ms.
            QTest::qSleep(60);
        });
        p.bouton("cmdOuvrir")->click();
        Scripts::shell().definirTemoin({});
        // Only the first file was launched and no closing message was shown. The window is hidden,
        // with the result Rejected.
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(textes(), QStringList());
        QVERIFY(!f->isVisible());
        QCOMPARE(f->result(), int(QDialog::Rejected));
    }

    void aucuneApplication()
    {
        Poste p({"35238-00001.pdf", "35238-00002.pdf", "35238-00003.pdf"});
        p.ouvrir();
        p.choisir({0, 1, 2});
        // The first launch finds no application for the type. Printing stops there after a single
        // request and shows a single information message. The panel is hidden and the button
        // enabled again.
        Scripts::shell().ajouter(ResultatShell::AucuneApplication);
        p.bouton("cmdImprimer")->click();
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(textes(),
                 QStringList{"Aucune application associée avec le type de fichier choisi."});
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QVERIFY(p.controle<QFrame>("picMessage")->isHidden());
        QVERIFY(p.bouton("cmdImprimer")->isEnabled());
    }

    // {dossier} becomes the native anomalies folder, and {absent} the system's text for ENOENT.
    // Opening warns with an exclamation icon, while copying and deleting report a critical error.
    void fichierDisparu_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icone");
        const QString chemin = "Le fichier [{dossier}/35238-00001.pdf]\nn'existe pas !";
        QTest::newRow("ouvrir") << Operation::Ouvrir << chemin << int(IconeMessage::Exclamation);
        QTest::newRow("copier") << Operation::Copier
                                << "Une erreur est intervenue lors de la copie d'un fichier.\n\n"
                                   "Le fichier [{dossier}/35238-00001.pdf]\n"
                                   "Le fichier ne peut pas être lu: {absent}"
                                << int(IconeMessage::Critique);
        QTest::newRow("supprimer") << Operation::Supprimer
                                   << "Une erreur est intervenue lors de la suppression d'un "
                                      "fichier.\n\nLe fichier [{dossier}/35238-00001.pdf]\n"
                                      "Le fichier est introuvable: {absent}"
                                   << int(IconeMessage::Critique);
    }

    void fichierDisparu()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, message);
        QFETCH(int, icone);
        Poste p({"35238-00001.pdf", "35238-00002.pdf"});
        frmAnomalies* f = p.ouvrir();
        p.choisir({0, 1});
        // Removed by someone else once listed.
        QVERIFY(QFile::remove(p.anomalies + "/35238-00001.pdf"));
        Scripts::dialogues().ajouter(p.destination);
        toutAccepter();
        p.bouton(NomsBoutons[int(operation)])->click();
        QCOMPARE(Scripts::messages().derniere().texte,
                 QString(message)
                     .replace("{dossier}", QDir::toNativeSeparators(p.anomalies))
                     .replace("{absent}", QString::fromLocal8Bit(std::strerror(ENOENT))));
        QCOMPARE(int(Scripts::messages().derniere().icone), icone);
        // Nothing is launched. The second file stays in place, the destination stays empty, and
        // the list is not read again.
        QCOMPARE(Scripts::shell().demandes().size(), 0);
        QCOMPARE(p.dans(p.anomalies), QStringList{"35238-00002.pdf"});
        QCOMPARE(p.dans(p.destination), QStringList());
        QCOMPARE(f->fichiers().size(), 2);
    }

    void dossierDisparu()
    {
        Poste p({"35238-00001.pdf"});
        frmAnomalies* f = p.ouvrir();
        // The whole anomalies folder is removed. A refresh empties the list, and delete then finds
        // nothing to delete.
        QVERIFY(QDir(p.anomalies).removeRecursively());
        p.bouton("cmdRafraichir")->click();
        QCOMPARE(f->fichiers(), QStringList());
        QCOMPARE(p.total(), QStringLiteral("Liste des anomalies (total: 0 fichiers)"));
        p.bouton("cmdSupprimer")->click();
        QCOMPARE(textes(), QStringList{"Aucun fichier à supprimer."});
    }

    void etatControles()
    {
        Poste p({"35238-00001.pdf"});
        frmAnomalies* f = p.ouvrir();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const char* controles[] = {"cboInsee_0", "cboInsee_1", "File1", "cmdOuvrir", "cmdSauver",
                                   "cmdSupprimer", "cmdRechercher", "cmdCopier", "cmdImprimer",
                                   "cmdImprimante", "cmdRafraichir", "cboType"};
        // false disables every listed control and shows the progress panel. true enables them
        // again and hides the panel. Fermer stays enabled in both states, and ending on true
        // leaves the window usable for the final click.
        for (bool etat : {false, true}) {
            f->Etat_Controles(etat);
            QCOMPARE(p.controle<QFrame>("picMessage")->isVisible(), !etat);
            for (const char* nom : controles)
                QVERIFY2(p.controle(nom)->isEnabled() == etat, nom);
            QVERIFY(p.bouton("cmdFermer")->isEnabled());
        }
        p.bouton("cmdFermer")->click();
        QVERIFY(!f->isVisible());
    }

    void doubleClic_data()
    {
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<int>("verbe");
        // The upper-case DOC still matches the open extension doc, so the match ignores case. pdf
        // is the print extension and uses the print verb.
        QTest::newRow("extension d'ouverture") << "35238-00001.DOC" << int(VerbeShell::Ouvrir);
        QTest::newRow("extension d'impression") << "35238-00001.pdf" << int(VerbeShell::Imprimer);
    }

    void doubleClic()
    {
        QFETCH(QString, fichier);
        QFETCH(int, verbe);
        Poste p({fichier}, QStringLiteral("doc"), QStringLiteral("pdf"));
        frmAnomalies* f = p.ouvrir();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QListView* liste = p.liste();
        const QRect zone = liste->visualRect(liste->model()->index(0, 0));
        // The single click selects the entry before any answers are queued. The double click alone
        // then has to launch the file.
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, zone.center());
        toutAccepter();
        QTest::mouseDClick(liste->viewport(), Qt::LeftButton, {}, zone.center());
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(int(Scripts::shell().demandes().first().verbe), verbe);
        // Only the first line of the report is compared: the open or print title for one file.
        QCOMPARE(Scripts::messages().derniere().texte.section('\n', 0, 0),
                 verbe == int(VerbeShell::Ouvrir) ? QStringLiteral("OUVERTURE DU FICHIER D'ANOMALIE")
                                                  : QStringLiteral("IMPRESSION DU FICHIER D'ANOMALIE"));
    }

    void imprimante()
    {
        Poste p({"35238-00001.pdf", "35238-00002.pdf"});
        p.ouvrir();
        // The printer set-up is accepted with the printer name atelier.
        Scripts::impression().ajouter({true, 0, 0, QStringLiteral("atelier")});
        p.bouton("cmdImprimante")->click();
        // The set-up dialog is asked for once and shows no message.
        QCOMPARE(Scripts::nombreImpressions(Impression::Demande::Configuration), 1);
        QVERIFY(Scripts::messages().demandes().isEmpty());
        // The files printed go to the printer chosen there.
        p.choisir({0, 1});
        Scripts::shell().ajouter(ResultatShell::Reussi);
        Scripts::shell().ajouter(ResultatShell::Reussi);
        p.bouton("cmdImprimer")->click();
        QCOMPARE(Scripts::shell().demandes().size(), 2);
        // Every print launch starts its arguments with -d, the chosen printer and --.
        for (const Shell::Appel& appel : Scripts::shell().demandes())
            QCOMPARE(appel.arguments.mid(0, 3), (QStringList{QStringLiteral("-d"),
                                                             QStringLiteral("atelier"),
                                                             QStringLiteral("--")}));
    }

    void echecApresEnvoi()
    {
        // The launchers are not waited for: one that fails once the operation is over is
        // told then, naming its file, even when the window has closed meanwhile.
        Poste p({"35238-00001.pdf", "35238-00002.pdf"});
        p.ouvrir()->show();
        p.choisir({0, 1});
        // Two launch results, one per file, both reported as sent.
        Scripts::shell().ajouter(ResultatShell::Reussi);
        Scripts::shell().ajouter(ResultatShell::Reussi);
        p.bouton("cmdOuvrir")->click();
        QCOMPARE(textes(), QStringList{"OUVERTURE DES FICHIERS D'ANOMALIE\n\nLes fichiers "
                                       "sélectionnés ont été envoyés à l'application associée."});
        // Request 1 reports a failure only now. The message that follows names its file, 00002.
        Scripts::shell().demandes().at(1).siEchec(ResultatShell::Echec);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Le fichier [") +
                     QDir::toNativeSeparators(p.anomalies + "/35238-00002.pdf") +
                     QStringLiteral("]\nn'a pas pu être envoyé à l'application associée."));
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        // The window is destroyed before request 0 fails with no associated application.
        p.fenetre.reset();
        Scripts::shell().demandes().at(0).siEchec(ResultatShell::AucuneApplication);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Aucune application associée avec le type de fichier choisi."));
        // Three messages: the report, the late failure while the window was open, and the failure
        // after it closed.
        QCOMPARE(Scripts::messages().demandes().size(), 3);
        // No window to stand on: above every window, where the main window cannot hide it.
        QVERIFY(!Scripts::messages().demandes().at(1).auDessus);
        QVERIFY(Scripts::messages().derniere().auDessus);
    }
};

// Runs every slot of TestFenetre with the given command-line arguments. It returns QTest's status,
// which is zero when all tests passed.
int lancerTestFenetre(int argc, char** argv)
{
    TestFenetre test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmanomalies.moc"
