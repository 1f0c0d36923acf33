// The reference for the start-up of pelnor --check: a program that links Qt
// Core, makes its application object and exits.
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return 0;
}
