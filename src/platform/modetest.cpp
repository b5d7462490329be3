/*
 * Keeps one process-wide reporting function; nonScripte hands it each unscripted-request message,
 * or stops the program through qFatal when none is set.
 */
#include "platform/modetest.h"

#include <QtGlobal>

namespace {
ModeTest::Signalement& signalementCourant()
{
    static ModeTest::Signalement signalement;
    return signalement;
}
} // namespace

namespace ModeTest {

void definirSignalement(Signalement signalement)
{
    signalementCourant() = std::move(signalement);
}

void nonScripte(const QString& message)
{
    if (signalementCourant())
        signalementCourant()(message);
    else
        qFatal("%s", qPrintable(message));
}

} // namespace ModeTest
