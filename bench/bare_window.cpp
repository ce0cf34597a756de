// The floor of any Qt Widgets program: an empty window and nothing else.
// Built with the same static Qt as tva.exe, its size and its start-up are
// what Qt alone costs on Windows (bench/wine_startup.sh).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral(" TVA - bare"));
  window.setFixedSize(346, 94);
  window.show();
  return app.exec();
}
