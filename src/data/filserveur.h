// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread that talks with the PostgreSQL server for one open base. libpq waits for the
// server's answer inside its calls, and a server or a link gone silent never answers: the
// calls run in this thread while the program's thread waits without freezing
// (platform/attente.h). A user who gives up has the connection's socket shut, so that the
// blocked call returns at once; the server then rolls back what it had not committed.
// Everything on the base's server connections (opening, statements, closing) happens in
// this thread, one task at a time.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QSqlDatabase;

class FilServeur
{
public:
    FilServeur() = default;
    ~FilServeur();
    FilServeur(const FilServeur&) = delete;
    FilServeur& operator=(const FilServeur&) = delete;

    // Runs `tache` in the thread and waits for its end; `serveur` names the server in the
    // question the waiting user is asked. True when the user gave up meanwhile.
    bool executer(const std::function<void()>& tache, const QString& serveur);
    // True in the thread itself (a task may call other operations of its base).
    bool dansLeFil() const;
    // True while a task runs: a call made from the waiting thread's events is refused.
    bool occupe() const { return m_occupe.load(); }
    // True when the user gave up during the task under way (cleared at each task).
    bool abandonne() const { return m_abandonne.load(); }

    // In the thread: the connection now in use, whose socket giving up shuts; oublier()
    // before it closes, so that no other file that reuses the number is ever shut.
    void suivre(const QSqlDatabase& base);
    void oublier();

private:
    void couper();
    void boucle();

    std::thread m_fil;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::function<void()> m_tache;
    bool m_fin = false;
    std::atomic<bool> m_occupe{false};
    std::atomic<bool> m_abandonne{false};

    std::mutex m_mutexSocket;
    int m_socket = -1;
};
