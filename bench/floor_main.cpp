// The floor that Qt itself sets for the calculator: a window with the same
// controls, colours and fonts and no behaviour at all. bench/startup.sh
// starts it beside tva and compares.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Declared after app, so it is destroyed first; the controls go with it as children of panel,
  // which window owns.
  QWidget window;
  window.setWindowTitle(QStringLiteral(" TVA - floor"));
  window.setFixedSize(346, 94);
  auto* panel = new QFrame(&window);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(0, 0, 346, 94);

  const char* captions[] = {"TTC", "TVA %", "HT", "Part TVA"};
  const char* colours[] = {"#93c9ff", "#8cff8c", "#ffc1c1", "#ffff00"};
  // Columns are 84 apart and the fields 80 wide, leaving gaps of 4; the last field ends at 258 +
  // 80 = 338, inside the 346 of the panel.
  const int xs[] = {6, 90, 174, 258};
  const int label_widths[] = {40, 44, 40, 56};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(QString::fromLatin1(captions[i]), panel);
    label->setGeometry(xs[i], 6, label_widths[i], 20);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A label does not fill its own background by default; without this the palette colour set
    // below would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromLatin1(colours[i])));
    label->setPalette(palette);
    auto* edit = new QLineEdit(panel);
    edit->setGeometry(xs[i], 26, 80, 23);
  }

  const char* modes[] = {"TTC-TVA", "TVA-HT", "TTC-HT", "TTC-Part TVA", "TVA-Part TVA", "HT-Part TVA"};
  const int mode_xs[] = {6, 97, 192};
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(8);
  for (int i = 0; i < 6; ++i) {
    auto* button = new QRadioButton(QString::fromLatin1(modes[i]), panel);
    button->setFont(arial);
    // Three to a row: i = 4 gives column 1 and the second row, so x = 97 and y = 72.
    button->move(mode_xs[i % 3], i < 3 ? 53 : 72);
    // Radio buttons under one parent exclude each other, so just the first starts checked.
    button->setChecked(i == 0);
  }
  auto* exit_button = new QPushButton(QStringLiteral("Sortie"), panel);
  exit_button->setFocusPolicy(Qt::NoFocus);
  exit_button->setGeometry(284, 62, 48, 22);

  window.show();
  return app.exec();
}
