// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A wait for work done in another thread that does not freeze the program: its windows
// repaint and its timers run, while the user's clicks and keys are set aside (a window asked
// to close brings the question at once). After a delay without an end the user is asked
// whether to wait on or to give up, and again after each further delay.

#include <QString>
#include <functional>
#include <memory>

class Attente
{
public:
    // `question(secondes)`: the text asked after that many seconds (Yes: wait on, No: give
    // up). `abandonner`: run in the waiting thread each time the user gives up; the wait
    // still lasts until terminer(), which giving up is meant to bring soon.
    Attente(std::function<QString(int)> question, std::function<void()> abandonner);
    ~Attente();
    Attente(const Attente&) = delete;
    Attente& operator=(const Attente&) = delete;

    // From any thread: the work is over.
    void terminer();
    // Returns once terminer() has been called; true when the user gave up meanwhile. Outside
    // the thread of a widget application nothing is asked.
    bool attendre();

    // The delay before the question, in milliseconds: 15 seconds. Tests shorten it.
    static int delai();
    static void definirDelai(int millisecondes);

private:
    struct Prive;
    std::unique_ptr<Prive> d;
};
