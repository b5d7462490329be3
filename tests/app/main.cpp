#include <QApplication>
#include <QTest>

QObject* creerTestDemarrage();
QObject* creerTestFolio();
QObject* creerTestVerificationRoute();
QObject* creerTestArretBrutal();
// The child process of the crash-safety test, when this program is started as one.
bool estTravailleurVerification();
int travailleurVerification(int argc, char** argv);

int main(int argc, char** argv)
{
    if (estTravailleurVerification())
        return travailleurVerification(argc, argv);
    QApplication application(argc, argv);
    int echecs = 0;
    for (QObject* test : {creerTestDemarrage(), creerTestFolio(), creerTestVerificationRoute(),
                           creerTestArretBrutal()}) {
        echecs += QTest::qExec(test, argc, argv);
        delete test;
    }
    return echecs;
}
