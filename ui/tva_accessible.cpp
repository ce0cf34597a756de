#include "ui/tva_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1StringView>
#include <QString>
#include <QWidget>

namespace tva_main {

namespace {

// A plain widget shown as a top-level window is a window to screen readers.
// Qt gives every plain widget the role of a client area, which AT-SPI
// reports as a "filler": Orca then finds no frame around the controls and
// its "speak title" says nothing. The role is read when asked, as the widget
// may become a window or stop being one after the interface was made.
class PlainWidgetAccessible : public QAccessibleWidget {
 public:
  explicit PlainWidgetAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

  QAccessible::Role role() const override {
    return widget()->isWindow() ? QAccessible::Window : QAccessibleWidget::role();
  }
};

// Queried for each class of an object from the most derived up, before Qt's
// own factory: only a widget whose nearest class with a role of its own is
// QFrame or QWidget lands here, so labels, edits and buttons keep Qt's roles.
QAccessibleInterface* ContainerRoles(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1StringView("QFrame")) return new QAccessibleWidget(widget, QAccessible::Pane);
  if (className == QLatin1StringView("QWidget")) return new PlainWidgetAccessible(widget);
  return nullptr;
}

QAccessible::UpdateHandler g_previousHandler = nullptr;

void OnlyFocusedCarets(QAccessibleEvent* event);

// Qt hands an event to the platform's bridge only while no handler is
// installed: QAccessible::updateAccessibility gives it to the handler
// instead. That order inside Qt was checked on Qt 6.4.2 and 6.8.2;
// focus_events_test (its recorder is such a bridge) fails if Qt changes it.
void Forward(QAccessibleEvent* event) {
  if (g_previousHandler != nullptr) return g_previousHandler(event);
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&OnlyFocusedCarets);
}

// Only the field with the keyboard focus has a caret to report, as on the
// desktop the window was designed for. QLineEdit reports caret moves of
// every edit, also when the program writes a result or a mode switch
// empties a field; Orca reads such an event late, finds its field focused
// by then, and takes the focus from it silently, so the field's label is
// never spoken.
void OnlyFocusedCarets(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextCaretMoved) {
    const QObject* object = event->object();
    if (object != nullptr && object->isWidgetType() && !static_cast<const QWidget*>(object)->hasFocus()) return;
  }
  Forward(event);
}

}  // namespace

void InstallAccessibleRoles() {
  QAccessible::installFactory(&ContainerRoles);
  QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&OnlyFocusedCarets);
  if (previous != &OnlyFocusedCarets) g_previousHandler = previous;
}

}  // namespace tva_main
