// Another program to drag text from, as a text editor or a spreadsheet
// would: a small window that drags the text given on its command line,
// offering it to be copied or moved and asking for a move, then prints what
// the drop told it ("move", "copy" or "ignore") and ends 3 s later. An
// editor deletes its text on "move".
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>

namespace {

class DragSource : public QLabel {
 public:
  explicit DragSource(const QString& text) : text_(text) {
    setText(QStringLiteral("drag me"));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_ShowWithoutActivating);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragged_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    dragged_ = true;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(text_);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    std::puts(action == Qt::MoveAction ? "move" : action == Qt::CopyAction ? "copy" : "ignore");
    std::fflush(stdout);
    // The target may still ask for the text after the drop: stay a while.
    QTimer::singleShot(3000, qApp, &QApplication::quit);
  }

 private:
  QString text_;
  QPoint pressedAt_;
  bool dragged_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: drag_source TEXT (\\n in TEXT is a line break)\n", stderr);
    return 2;
  }
  QString text = QString::fromLocal8Bit(argv[1]);
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  DragSource source(text);
  source.setWindowTitle(QStringLiteral("tva drag source"));
  source.setGeometry(0, 0, 120, 40);
  source.show();
  return app.exec();
}
