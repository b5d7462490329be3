// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A wait for work done in another thread that does not freeze the program: its windows
// repaint and its timers run. Soon after the wait begins a small application-modal window
// shows it, with a button that gives up; Qt's modality then keeps the user's clicks and keys
// off the other windows, while a message opened during the wait goes above it and is answered
// as usual. Until that window shows, the clicks and keys on the windows already open are set
// aside (a window asked to close brings the question at once). After a delay without an end
// the user is asked whether to wait on or to give up, and again after each further delay.

#include <QString>
#include <functional>
#include <memory>

class Attente
{
public:
    // `question(secondes)`: the text asked after that many seconds (Yes: wait on, No: give
    // up). `abandonner`: run in the waiting thread each time the user gives up; the wait
    // still lasts until terminer(), which giving up is meant to bring soon. Giving up and
    // terminer() exclude each other: once terminer() has begun, giving up does nothing, and
    // `abandonner` runs whole before terminer() can mark the end.
    Attente(std::function<QString(int)> question, std::function<void()> abandonner);
    ~Attente();
    Attente(const Attente&) = delete;
    Attente& operator=(const Attente&) = delete;

    // The line the waiting window shows.
    void definirTexte(const QString& texte);

    // From any thread: the work is over.
    void terminer();
    // Returns once terminer() has been called; true when the user gave up meanwhile, before
    // the end. Outside the thread of a widget application nothing is shown nor asked; to run
    // its events, it must be called in the thread that made the Attente.
    bool attendre();

    // The delay before the question, in milliseconds: 15 seconds. Tests shorten it.
    static int delai();
    static void definirDelai(int millisecondes);
    // The delay before the waiting window shows, in milliseconds.
    static constexpr int DelaiFenetre = 300;
    // The object names of the waiting window and of its button.
    static constexpr const char* NomFenetre = "fenetreAttente";
    static constexpr const char* NomAbandon = "abandonner";

private:
    struct Prive;
    std::unique_ptr<Prive> d;
};
