// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/attente.h"
#include "platform/messages.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{
std::atomic<int> delaiQuestion{15000};
// Before the busy cursor shows: a quick answer does not make it flicker.
constexpr int DelaiCurseur = 300;
} // namespace

struct Attente::Prive : QObject {
    std::function<QString(int)> question;
    std::function<void()> abandonner;

    std::mutex mutex;
    std::condition_variable signal;
    bool fini = false;
    QAbstractEventDispatcher* reveil = nullptr; // of the waiting thread

    bool demander = false;  // the delay passed, or a window was asked to close
    bool curseur = false;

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

    void montrerCurseur(bool montre)
    {
        if (montre == curseur)
            return;
        curseur = montre;
        if (montre)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    }

    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        switch (evenement->type()) {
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
            // Set aside, not kept for later: a click made while waiting must not act
            // once the answer comes.
            return true;
        case QEvent::Close:
            if (evenement->spontaneous() &&
                (objet->isWindowType() ||
                 (objet->isWidgetType() && static_cast<QWidget*>(objet)->isWindow()))) {
                evenement->ignore();
                demander = true;
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

Attente::Attente(std::function<QString(int)> question, std::function<void()> abandonner)
    : d(std::make_unique<Prive>())
{
    d->question = std::move(question);
    d->abandonner = std::move(abandonner);
    d->reveil = QAbstractEventDispatcher::instance();
}

Attente::~Attente() = default;

void Attente::terminer()
{
    std::lock_guard<std::mutex> verrou(d->mutex);
    d->fini = true;
    d->signal.notify_all();
    if (d->reveil)
        d->reveil->wakeUp();
}

bool Attente::attendre()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    const bool fenetres = application && QThread::currentThread() == application->thread();
    if (!QCoreApplication::instance() || !d->reveil ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        std::unique_lock<std::mutex> verrou(d->mutex);
        d->signal.wait(verrou, [this] { return d->fini; });
        return false;
    }

    QElapsedTimer chrono;
    chrono.start();
    QTimer delai;
    delai.setSingleShot(true);
    QObject::connect(&delai, &QTimer::timeout, d.get(), [this] { d->demander = true; });
    QTimer curseur;
    curseur.setSingleShot(true);
    if (fenetres) {
        QObject::connect(&curseur, &QTimer::timeout, d.get(), [this] { d->montrerCurseur(true); });
        curseur.start(DelaiCurseur);
        delai.start(Attente::delai());
        QCoreApplication::instance()->installEventFilter(d.get());
    }

    bool abandon = false;
    while (!d->estFini()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!d->demander || d->estFini())
            continue;
        d->demander = false;
        QCoreApplication::instance()->removeEventFilter(d.get());
        d->montrerCurseur(false);
        const int secondes = int((chrono.elapsed() + 500) / 1000);
        const Reponse reponse = BoiteMessage::questionRetirable(
            nullptr, d->question(secondes), [this] { return d->estFini(); });
        if (reponse == Reponse::Non && !d->estFini()) {
            abandon = true;
            d->abandonner();
        }
        QCoreApplication::instance()->installEventFilter(d.get());
        d->montrerCurseur(true);
        delai.start(Attente::delai());
    }
    if (fenetres) {
        QCoreApplication::instance()->removeEventFilter(d.get());
        d->montrerCurseur(false);
    }
    return abandon;
}

int Attente::delai()
{
    return delaiQuestion.load();
}

void Attente::definirDelai(int millisecondes)
{
    delaiQuestion.store(millisecondes);
}
