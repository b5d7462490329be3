// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every test executable shares: every desktop seam's hook answered from a script
// (scripts.h), a request no test scripted failing the running test at once, and the
// scripts and records cleared between tests.
//
// A test class calls Soutien::debutTest() from its init() and Soutien::finTest() from its
// cleanup(); its executable starts through PLANORAMA_TEST_MAIN or Soutien::executer.

#include <QList>
#include <QString>
#include <functional>

class QObject;

namespace Soutien {

// Gives every seam's hook its scripted queue (scripts.h: messages, input box, file
// dialogs, printing, shell, the system information launcher; modal windows refused) and
// makes an unscripted request fail the running test. Soutien::executer calls it before
// the first test.
void activer();

// Before each test: scripts and records of every seam emptied, modal windows refused
// unless the test hands them to a function of its own (Modal::definirGestionnaire), the
// per-user record of the first start kept in a file of its own.
void debutTest();
// After each test: a scripted answer nobody asked for fails the test (it was meant for a
// request that never came); the application folder and the modal windows go back to
// their defaults.
void finTest();

// A check for a function that returns a value (a row's setup function), where QVERIFY
// cannot return: a false condition fails the running test, named by `quoi`.
bool verifier(bool condition, const char* quoi);

// Where a request no test scripted is reported: by default it fails the running test; a
// test that checks the report itself installs its own function until the next
// debutTest/finTest (an empty function brings back the default).
using Signalement = std::function<void(const QString& message)>;
void definirSignalement(Signalement signalement);
void signalerNonScripte(const QString& message);

// Modal windows fail the running test (the state debutTest leaves).
void refuserFenetresModales();

// Runs the test objects in order (a QApplication must exist); the number of failed tests.
int executer(int argc, char** argv, const QList<QObject*>& tests);

} // namespace Soutien

#include "scripts.h"

#include <QApplication>

#define PLANORAMA_TEST_MAIN(Classe)                                                         \
    int main(int argc, char** argv)                                                         \
    {                                                                                       \
        QApplication application(argc, argv);                                               \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                    \
        Classe test;                                                                        \
        return Soutien::executer(argc, argv, {&test});                                      \
    }
