// Another program to drag text from, as a text editor or a spreadsheet
// would: a small window that drags the text given on its command line,
// offering it to be copied or moved and asking for a move, then prints what
// the drop told it ("move", "copy" or "ignore") and ends 3 s later. An
// editor deletes its text on "move".
//
//   drag_source TEXT OWN      (OWN: move or copy)
//
// While the drag goes on it says on standard error what a test waits for
// before it moves on: "dragging" once the drag has the pointer, then
// "over: ACTION" each time the window under the pointer answers with
// another action than before. Its own window, like an editor's, takes the
// text back and answers OWN: a test makes that differ from what the
// window it drags onto must answer, so that this answer shows as a change.
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

const char* ActionName(Qt::DropAction action) {
  return action == Qt::MoveAction ? "move" : action == Qt::CopyAction ? "copy" : "ignore";
}

class DragSource : public QLabel {
 public:
  DragSource(const QString& text, Qt::DropAction own) : text_(text), own_(own) {
    setText(QStringLiteral("drag me"));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAcceptDrops(true);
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
    connect(drag, &QDrag::actionChanged, this,
            [](Qt::DropAction action) { std::fprintf(stderr, "over: %s\n", ActionName(action)); });
    // Runs inside exec(), once the drag's own event loop has started.
    QTimer::singleShot(0, this, [] { std::fputs("dragging\n", stderr); });
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    std::puts(ActionName(action));
    std::fflush(stdout);
    // The target may still ask for the text after the drop: stay a while.
    QTimer::singleShot(3000, qApp, &QApplication::quit);
  }

  void dragEnterEvent(QDragEnterEvent* event) override { Answer(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { Answer(event); }

 private:
  void Answer(QDragMoveEvent* event) {
    event->setDropAction(own_);
    event->accept();
  }

  QString text_;
  Qt::DropAction own_;
  QPoint pressedAt_;
  bool dragged_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3 || (std::strcmp(argv[2], "move") != 0 && std::strcmp(argv[2], "copy") != 0)) {
    std::fputs("usage: drag_source TEXT move|copy (\\n in TEXT is a line break)\n", stderr);
    return 2;
  }
  QString text = QString::fromLocal8Bit(argv[1]);
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  DragSource source(text, std::strcmp(argv[2], "move") == 0 ? Qt::MoveAction : Qt::CopyAction);
  source.setWindowTitle(QStringLiteral("tva drag source"));
  source.setGeometry(0, 0, 120, 40);
  source.show();
  return app.exec();
}
