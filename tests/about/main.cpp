#include <QApplication>

int lancerTestApropos(int argc, char** argv);
int lancerTestAide(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return lancerTestApropos(argc, argv) + lancerTestAide(argc, argv);
}
