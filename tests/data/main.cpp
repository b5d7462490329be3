#include <QCoreApplication>

int lancerTestData(int argc, char** argv);
int lancerTestRegles(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return lancerTestData(argc, argv) + lancerTestRegles(argc, argv);
}
