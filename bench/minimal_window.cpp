// The least a Qt Widgets program does to put a window on the screen: the
// program's start-up is measured against it (tests/scripts/measure_startup.sh).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(492, 272);
    window.show();
    return application.exec();
}
