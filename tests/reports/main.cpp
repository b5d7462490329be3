#include <QApplication>
#include <QTest>

QObject* creerTestFormule();
QObject* creerTestLectures();
QObject* creerTestVisionneuse();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int echecs = 0;
    for (QObject* test : {creerTestFormule(), creerTestLectures(), creerTestVisionneuse()}) {
        echecs += QTest::qExec(test, argc, argv);
        delete test;
    }
    return echecs;
}
