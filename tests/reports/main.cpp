#include <QApplication>
#include <QTest>

QObject* creerTestFormule();
QObject* creerTestLectures();
QObject* creerTestVisionneuse();
QObject* creerTestCalendrier();
QObject* creerTestDatePlans();
QObject* creerTestListeCommunes();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int echecs = 0;
    for (QObject* test : {creerTestFormule(), creerTestLectures(), creerTestVisionneuse(),
                          creerTestCalendrier(), creerTestDatePlans(), creerTestListeCommunes()}) {
        echecs += QTest::qExec(test, argc, argv);
        delete test;
    }
    return echecs;
}
