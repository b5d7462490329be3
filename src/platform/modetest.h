#pragma once
// What a desktop seam in test mode does when it is asked for an answer the test did not
// script: it reports the request here, then answers as a cancel would. A test must never
// wait on a real dialog nor go on with an answer nobody chose.

#include <QString>
#include <functional>

namespace ModeTest {

// Receives a sentence naming the seam and what it was asked. The test support installs a
// function that fails the running test; with none installed the program stops (qFatal).
using Signalement = std::function<void(const QString& message)>;
void definirSignalement(Signalement signalement);

void nonScripte(const QString& message);

} // namespace ModeTest
