// The real window under abuse: the time to handle a keystroke in TTC, with
// its recomputation and repaint, when TTC already holds a long paste (255
// and 32767 characters, and a megabyte of digits or of anything else),
// beside the same keystroke on a short amount. A keystroke is handled in
// time when it takes under one frame (16 ms at 60 Hz) up to 32767
// characters; past that the field must only stay correct. Runs on Qt's
// offscreen platform unless one is set.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <memory>

#include "ui/tva_main.h"

namespace {

// A shown window in mode 1 with TVA % 20 and `ttc` pasted into TTC, the
// cursor at its end.
std::unique_ptr<tva_main::TWdMain> WindowWithTtc(const QString& ttc) {
  auto window = std::make_unique<tva_main::TWdMain>();
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  auto* ttc_edit = window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
  auto* rate_edit = window->findChild<QLineEdit*>(QStringLiteral("Edit2"));
  QTest::keyClicks(rate_edit, QStringLiteral("20"));
  QGuiApplication::clipboard()->setText(ttc);
  QTest::keyClick(ttc_edit, Qt::Key_V, Qt::ControlModifier);
  QApplication::processEvents();
  return window;
}

// Times a digit typed into `edit` until `shown` has repainted; the
// Backspace that takes it back is not timed.
void TimeDigits(benchmark::State& state, QWidget* edit, QWidget* shown) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(edit, Qt::Key_1);
    shown->repaint();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    QTest::keyClick(edit, Qt::Key_Backspace);
    shown->repaint();
  }
}

enum class Where { End, Start };

// A digit typed at the end (or the start) of TTC, through the window's
// repaint.
void TypeInTtc(benchmark::State& state, const QString& ttc, Where where = Where::End) {
  const auto window = WindowWithTtc(ttc);
  if (window == nullptr) return state.SkipWithError("the window was never shown");
  auto* edit = window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
  if (edit->text().size() != ttc.size()) return state.SkipWithError("the paste did not land in TTC");
  if (where == Where::Start) {
    QTest::keyClick(edit, Qt::Key_Home);
    window->repaint();
  }
  TimeDigits(state, edit, window.get());
}

void ShortAmount(benchmark::State& state) { TypeInTtc(state, QStringLiteral("120")); }
// Digits pasted into TTC: state.range(0) of them.
void PastedDigits(benchmark::State& state) {
  TypeInTtc(state, QString(static_cast<qsizetype>(state.range(0)), QLatin1Char('7')));
}
void MegabyteOfText(benchmark::State& state) {
  QString text;
  text.reserve(1 << 20);
  const QString pattern = QStringLiteral("Prix: 12,50 \u20ac TTC; ");
  while (text.size() < (1 << 20)) text += pattern;
  TypeInTtc(state, text.left(1 << 20));
}

// Typing before the megabyte moves all of it along.
void DigitBeforeMegabyte(benchmark::State& state) {
  TypeInTtc(state, QString(1 << 20, QLatin1Char('7')), Where::Start);
}

// The paste itself, a megabyte into an empty TTC.
void PasteMegabyte(benchmark::State& state) {
  const QString digits(1 << 20, QLatin1Char('7'));
  const auto window = WindowWithTtc(QString());
  if (window == nullptr) return state.SkipWithError("the window was never shown");
  auto* edit = window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
  QGuiApplication::clipboard()->setText(digits);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    window->repaint();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    edit->clear();
  }
}

BENCHMARK(ShortAmount)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PastedDigits)->Arg(255)->Arg(32767)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MegabyteOfText)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DigitBeforeMegabyte)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PasteMegabyte)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
