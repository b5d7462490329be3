#include <QApplication>
#include <QTest>

QObject* creerTestDemarrage();
QObject* creerTestFolio();
QObject* creerTestVerificationRoute();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int echecs = 0;
    for (QObject* test : {creerTestDemarrage(), creerTestFolio(), creerTestVerificationRoute()}) {
        echecs += QTest::qExec(test, argc, argv);
        delete test;
    }
    return echecs;
}
