#include <QApplication>
#include <QTest>

<<<<<<< HEAD
QObject* creerTestFormule();
QObject* creerTestLectures();
QObject* creerTestVisionneuse();
=======
QObject* creerTestCalendrier();
QObject* creerTestDatePlans();
QObject* creerTestListeCommunes();
>>>>>>> options

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int echecs = 0;
<<<<<<< HEAD
    for (QObject* test : {creerTestFormule(), creerTestLectures(), creerTestVisionneuse()}) {
=======
    for (QObject* test : {creerTestCalendrier(), creerTestDatePlans(), creerTestListeCommunes()}) {
>>>>>>> options
        echecs += QTest::qExec(test, argc, argv);
        delete test;
    }
    return echecs;
}
