// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asks the user for a file or a folder: set the properties, call a Show function,
// read the results. No window and no message of its own.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <utility>

class QDialog;
class QWidget;

class cDlgCom
{
public:
    bool ShowOpen();
    bool ShowSave();
    bool ShowOpenFolder();

    QString Folder() const { return m_folder; }
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& sFileNameA) { m_fileName = sFileNameA; }
    QString DialogTitle() const { return m_dialogTitle; }
    void setDialogTitle(const QString& sDialogTitleA) { m_dialogTitle = sDialogTitleA; }
    quint32 Flags() const { return m_flags; }
    void setFlags(quint32 lngFlagsA) { m_flags = lngFlagsA; }
    qint32 hdcOwner() const { return m_owner; }
    void setHdcOwner(qint32 lnghdcOwnerA) { m_owner = lnghdcOwnerA; }
    QString Filter() const { return m_filter; }
    void setFilter(const QString& sFilterA) { m_filter = sFilterA; }
    qint32 FilterIndex() const { return m_filterIndex; }
    void setFilterIndex(qint32 lngFilterIndexA) { m_filterIndex = lngFilterIndexA; }
    QString InitDir() const { return m_initDir; }
    void setInitDir(const QString& sInitDirA) { m_initDir = sInitDirA; }
    QString FileTitle() const { return m_fileTitle; }
    QString DefaultEx() const { return m_defaultEx; }
    void setDefaultEx(const QString& sDefaultExA) { m_defaultEx = sDefaultExA; }

    // Parent used for the dialogs (the windows of this program are Qt widgets, not handles).
    void setParent(QWidget* parent) { m_parent = parent; }

    // Option bits passed to the file dialogs: the hook and template bits and every bit
    // above 0x10000 are cleared.
    static constexpr quint32 MasqueFlags = 0x1FF1F;

    // What a dialog is asked to show. For the folder browser only `genre` and `titre` are
    // filled.
    struct Demande {
        enum Genre { Ouvrir, Enregistrer, Dossier } genre = Ouvrir;
        QString titre;       // empty: the dialog's own caption
        QStringList filtres; // Qt name filters: "Texte (*.txt)"; a description that already
                             // ends with its pattern stays as it is: "Tous(*.*)"
        int filtreChoisi = 0; // 0-based
        QString dossierInitial;
        QString nomPropose;
        QString extensionDefaut;
        quint32 flags = 0; // after the mask
    };

    // After a successful file dialog, Flags holds the bits passed, masked with MasqueFlags
    // (Qt's dialog returns no option bits); after a cancel, 0.

    // The folder browser that ShowOpenFolder shows, not yet shown: the instruction text
    // whole (wrapped) above the folder tree, in a window captioned "Rechercher un dossier".
    // Accepted, its selected folder is the property "dossier" of the returned window.
    static std::unique_ptr<QDialog> navigateurDossiers(QWidget* parent, const QString& instruction);

    // What the user chose: the path (a file, or a folder for ShowOpenFolder), empty for a
    // cancel, and the filter of Demande::filtres shown when the file was chosen (0-based;
    // -1: the one offered).
    struct Choix {
        Choix(QString c = {}, int f = -1) : chemin(std::move(c)), filtre(f) {}
        QString chemin;
        int filtre;
    };

    // Test hook: every dialog goes to this function instead of the screen; its return is
    // what the user chose (an empty function brings back the real dialogs).
    using Gestionnaire = std::function<Choix(const Demande&)>;
    static void definirGestionnaire(Gestionnaire gestionnaire);

    // A file name chosen in a save dialog, with the extension of the filter chosen
    // (`filtre`, 0-based, of the Qt name filters `filtres`) when it has none (what follows
    // its last dot holds no letter): "rapport", "rapport." and "relevé 12.03" take ".csv"
    // under "CSV (*.csv)"; "rapport.pdf" and "planorama.mdb" stay as typed. Under a filter
    // of any file ("*", "*.*") the name takes `extensionDefaut`. ShowSave gives back its
    // names so completed, and FilterIndex the filter chosen.
    static QString nomAvecExtension(const QString& chemin, const QStringList& filtres,
                                    int filtre, const QString& extensionDefaut);
    // The extensions a Qt name filter names ("Pages (*.htm *.html)": "htm", "html"); "*"
    // for a pattern of any file.
    static QStringList extensionsFiltre(const QString& filtre);

private:
    bool ShowFileDialog(bool ouvrir);

    QString m_fileName;
    QString m_fileTitle;
    QString m_defaultEx;
    QString m_initDir;
    qint32 m_filterIndex = 0;
    QString m_filter;
    qint32 m_owner = 0;
    quint32 m_flags = 0;
    QString m_dialogTitle;
    QString m_folder;
    QWidget* m_parent = nullptr;
};
