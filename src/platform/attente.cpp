// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/attente.h"
#include "platform/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{

std::atomic<int> delaiQuestion{15000};
// While a message opened during the wait is up, the window and the question wait for it to
// be answered, looking again this often: shown above it, they would block it.
constexpr int DelaiReprise = 200;

bool estSaisie(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// Escape and the close box do not close it: they bring the question at once.
class FenetreAttente : public QDialog
{
public:
    FenetreAttente(QWidget* parent, const QString& texte, std::function<void()> abandonner,
                   std::function<void()> fermer)
        : QDialog(parent), m_fermer(std::move(fermer))
    {
        setObjectName(QString::fromLatin1(Attente::NomFenetre));
        setWindowTitle(QString::fromUtf8(BoiteMessage::Titre));
        setWindowModality(Qt::ApplicationModal);
        auto* disposition = new QVBoxLayout(this);
        m_texte = new QLabel(texte, this);
        m_texte->setTextFormat(Qt::PlainText);
        m_texte->setWordWrap(true);
        disposition->addWidget(m_texte);
        auto* barre = new QProgressBar(this);
        barre->setRange(0, 0); // no measure of the work: the bar only shows it goes on
        barre->setTextVisible(false);
        disposition->addWidget(barre);
        auto* boutons = new QDialogButtonBox(this);
        m_abandon = boutons->addButton(QStringLiteral("Abandonner"), QDialogButtonBox::RejectRole);
        m_abandon->setObjectName(QString::fromLatin1(Attente::NomAbandon));
        m_abandon->setAutoDefault(false);
        connect(m_abandon, &QPushButton::clicked, this, std::move(abandonner));
        disposition->addWidget(boutons);
        setMinimumWidth(360);
        m_texteAttente = texte;
    }

    // After giving up, until the work stops or the question comes again.
    void montrerAbandon(bool abandon)
    {
        m_abandon->setEnabled(!abandon);
        m_texte->setText(abandon ? QStringLiteral("Abandon de l'attente en cours…") : m_texteAttente);
    }

    void reject() override
    {
        if (m_fermer)
            m_fermer();
    }

private:
    QLabel* m_texte = nullptr;
    QPushButton* m_abandon = nullptr;
    QString m_texteAttente;
    std::function<void()> m_fermer;
};

} // namespace

struct Attente::Prive : QObject {
    std::function<QString(int)> question;
    std::function<void()> abandonner;
    QString texte = QStringLiteral("PLANORAMA attend la fin de l'opération en cours…");

    std::mutex mutex;
    std::condition_variable signal;
    bool fini = false;

    // In the waiting thread, while it waits.
    QEventLoop* boucle = nullptr;
    QPointer<FenetreAttente> fenetre;
    QList<QPointer<QWidget>> anciennes; // the windows open when the wait began
    QElapsedTimer chrono;
    QTimer minuterieFenetre, minuterieQuestion;
    bool enQuestion = false;
    bool abandon = false;

    Prive()
    {
        minuterieFenetre.setSingleShot(true);
        minuterieQuestion.setSingleShot(true);
        connect(&minuterieFenetre, &QTimer::timeout, this, [this] { montrerFenetre(); });
        connect(&minuterieQuestion, &QTimer::timeout, this, [this] { demander(); });
    }

    ~Prive() override
    {
        // terminer() may still be inside its lock: it ends before the members go.
        std::lock_guard<std::mutex> verrou(mutex);
    }

    bool estFini()
    {
        std::lock_guard<std::mutex> verrou(mutex);
        return fini;
    }

    // In the waiting thread, once terminer() was called.
    void finir()
    {
        minuterieFenetre.stop();
        minuterieQuestion.stop();
        // Hidden at once: a message opened during the wait is left alone on top.
        if (fenetre)
            fenetre->hide();
        if (boucle)
            boucle->quit();
    }

    // Gives up unless the work is already over, as one step against terminer().
    void abandonnerMaintenant()
    {
        {
            std::lock_guard<std::mutex> verrou(mutex);
            if (fini)
                return;
            abandon = true;
            if (abandonner)
                abandonner();
        }
        if (fenetre)
            fenetre->montrerAbandon(true);
    }

    bool ancienne(const QWidget* fenetreVisee) const
    {
        for (const QPointer<QWidget>& f : anciennes)
            if (f && f.data() == fenetreVisee)
                return true;
        return false;
    }

    bool ancienneFenetre(const QWindow* w) const
    {
        for (const QPointer<QWidget>& f : anciennes)
            if (f && f->windowHandle() == w)
                return true;
        return false;
    }

    // A modal window opened during the wait by someone else (a message about something
    // that went on meanwhile): it comes first.
    QWidget* modaleEtrangere() const
    {
        QWidget* modale = QApplication::activeModalWidget();
        if (!modale || modale == fenetre.data() || ancienne(modale))
            return nullptr;
        return modale;
    }

    void montrerFenetre()
    {
        if (estFini() || (fenetre && fenetre->isVisible()))
            return;
        if (modaleEtrangere()) {
            minuterieFenetre.start(DelaiReprise);
            return;
        }
        if (!fenetre) {
            QWidget* parent = QApplication::activeModalWidget();
            if (!parent)
                parent = QApplication::activeWindow();
            fenetre = new FenetreAttente(
                parent, texte, [this] { abandonnerMaintenant(); },
                [this] { QTimer::singleShot(0, this, [this] { demander(); }); });
            fenetre->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        fenetre->show();
        fenetre->activateWindow();
    }

    // After the delay, or when a window is asked to close.
    void demander()
    {
        if (enQuestion || estFini())
            return;
        if (modaleEtrangere()) {
            minuterieQuestion.start(DelaiReprise);
            return;
        }
        minuterieQuestion.stop();
        montrerFenetre();
        enQuestion = true;
        const int secondes = int((chrono.elapsed() + 500) / 1000);
        const Reponse reponse = BoiteMessage::questionRetirable(fenetre.data(), question(secondes),
                                                                [this] { return estFini(); });
        enQuestion = false;
        if (fenetre)
            fenetre->montrerAbandon(false);
        if (reponse == Reponse::Non)
            abandonnerMaintenant();
        if (!estFini())
            minuterieQuestion.start(Attente::delai());
    }

    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        const QEvent::Type type = evenement->type();
        if (type == QEvent::Close) {
            if (!evenement->spontaneous())
                return false;
            const bool visee =
                (objet->isWidgetType() && static_cast<QWidget*>(objet)->isWindow() &&
                 ancienne(static_cast<QWidget*>(objet))) ||
                (objet->isWindowType() && ancienneFenetre(static_cast<QWindow*>(objet)));
            if (!visee)
                return false;
            evenement->ignore();
            QTimer::singleShot(0, this, [this] { demander(); });
            return true;
        }
        // Once the waiting window shows, Qt's modality keeps the input off the old windows.
        if (!estSaisie(type) || (fenetre && fenetre->isVisible()) || !objet->isWidgetType())
            return false;
        // Set aside, not kept for later: a click made while waiting must not act once the
        // answer comes. The windows opened meanwhile take theirs.
        return ancienne(static_cast<QWidget*>(objet)->window());
    }
};

Attente::Attente(std::function<QString(int)> question, std::function<void()> abandonner)
    : d(std::make_unique<Prive>())
{
    d->question = std::move(question);
    d->abandonner = std::move(abandonner);
}

Attente::~Attente()
{
    delete d->fenetre.data();
}

void Attente::definirTexte(const QString& texte)
{
    d->texte = texte;
}

void Attente::terminer()
{
    std::lock_guard<std::mutex> verrou(d->mutex);
    d->fini = true;
    d->signal.notify_all();
    Prive* p = d.get();
    QMetaObject::invokeMethod(p, [p] { p->finir(); }, Qt::QueuedConnection);
}

bool Attente::attendre()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread() ||
        QThread::currentThread() != d->thread()) {
        std::unique_lock<std::mutex> verrou(d->mutex);
        d->signal.wait(verrou, [this] { return d->fini; });
        return false;
    }
    if (d->estFini())
        return false;

    const bool fenetres = qobject_cast<QApplication*>(application) != nullptr;
    QEventLoop boucle;
    d->boucle = &boucle;
    d->abandon = false;
    if (fenetres) {
        d->chrono.start();
        d->anciennes.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            d->anciennes.append(w);
        application->installEventFilter(d.get());
        d->minuterieFenetre.start(DelaiFenetre);
        d->minuterieQuestion.start(Attente::delai());
    }
    // terminer() posts the end to this thread: it comes inside the loop, even when it was
    // called before.
    boucle.exec();
    d->boucle = nullptr;
    d->minuterieFenetre.stop();
    d->minuterieQuestion.stop();
    if (fenetres) {
        application->removeEventFilter(d.get());
        d->anciennes.clear();
        delete d->fenetre.data();
    }
    return d->abandon;
}

int Attente::delai()
{
    return delaiQuestion.load();
}

void Attente::definirDelai(int millisecondes)
{
    delaiQuestion.store(millisecondes);
}
