// The start-up benchmark's anchor: a program that only shows one empty
// window, linked with the same libraries as the application, so the two
// differ only in what the application does before its first window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 400);
    window.show();
    return app.exec();
}
