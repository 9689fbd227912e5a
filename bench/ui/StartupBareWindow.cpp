// The floor of the start-up benchmark: a program of Qt Widgets alone that
// shows one window of the main window's size and ends.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    return 0;
}
