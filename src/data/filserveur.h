// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread that talks with the PostgreSQL server for one open base. libpq waits for the
// server's answer inside its calls, and a server or a link gone silent never answers: the
// calls run in this thread while the program's thread waits without freezing
// (platform/attente.h). A user who gives up has the connection's socket shut, so that the
// blocked call returns at once; the server then rolls back what it had not committed. A
// connection being made by connecter() stops at once too. Giving up and the end of a task
// are decided one after the other under one lock: once the task is over, giving up does
// nothing, and its answer stands.
// Everything on the base's server connections (opening, statements, closing) happens in
// this thread, one task at a time.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QSqlDatabase;
typedef struct pg_conn PGconn;

class FilServeur
{
public:
    FilServeur();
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
    // before it closes, so that no other file that reuses the number is ever shut. A
    // connection followed after the user gave up (Qt's driver cannot be stopped while it
    // connects) has its socket shut at once, so that the task ends at its first statement.
    void suivre(const QSqlDatabase& base);
    void suivre(PGconn* connexion);
    void oublier();

    // In the thread: connects with libpq's parameters (PQconnectStartParams, names not
    // expanded), followed from its first socket on, so that giving up stops it at once. A
    // `connect_timeout` among the parameters bounds each attempt without progress. Returns
    // the open connection, followed (oublier() before PQfinish); else null, with libpq's words
    // in `erreur`, empty when the user gave up (abandonne()).
    PGconn* connecter(const char* const* cles, const char* const* valeurs,
                      QString* erreur = nullptr);

private:
    void abandonner();
    void boucle();

    std::thread m_fil;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::function<void()> m_tache;
    bool m_fin = false;
    std::atomic<bool> m_occupe{false};
    std::atomic<bool> m_abandonne{false};

    std::mutex m_mutexSocket; // guards what follows, and the setting of m_abandonne
    int m_socket = -1;
    bool m_tacheFinie = false;
    int m_annulation[2] = {-1, -1}; // a pipe that wakes a connecting given up
};
