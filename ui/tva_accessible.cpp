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

// The update handler installed before ours, if any: what ours lets through
// goes on to it, or to the platform's bridge when there is none. No module
// of Qt installs one (checked on Qt 6.4.2 and 6.8.2), so in the program it
// is the bridge.
QAccessible::UpdateHandler g_next = nullptr;

// The object whose caret moves are held back, if any (QuietCaret).
const QObject* g_quietCaret = nullptr;

// Only the field with the keyboard focus has a caret to report, as on the
// desktop the window was designed for. QLineEdit reports caret moves of
// every edit, also when the program writes a result or a mode switch
// empties a field; Orca reads such an event late, finds its field focused
// by then, and takes the focus from it silently, so the field's label is
// never spoken.
void OnlyFocusedCarets(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextCaretMoved) {
    const QObject* object = event->object();
    if (object == g_quietCaret) return;
    if (object != nullptr && object->isWidgetType() && !static_cast<const QWidget*>(object)->hasFocus()) return;
  }
  // QAccessible::updateAccessibility gives an event to the installed
  // handler, and to the platform's bridge only while none is installed
  // (Qt 6.4.2 calls the handler only while a screen reader listens, 6.8.2
  // always): the event goes through it again with the next handler
  // installed in ours' place, and then whichever handler was installed
  // (ours, or a later one that passed the event on to ours) is put back.
  // Public Qt has no other way to the bridge. That order inside
  // updateAccessibility was checked on Qt 6.4.2 and 6.8.2; focus_events_test's
  // carets_of_fields_without_the_focus_are_not_told and
  // handler_installed_later_keeps_its_place fail if Qt changes it. What
  // updateAccessibility does before the handler (a table's model change)
  // runs twice for the event; the window has no table.
  const QAccessible::UpdateHandler installed = QAccessible::installUpdateHandler(g_next);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(installed);
}

}  // namespace

void InstallAccessibleRoles() {
  QAccessible::installFactory(&ContainerRoles);
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&OnlyFocusedCarets);
  if (previous != &OnlyFocusedCarets) g_next = previous;
}

QuietCaret::QuietCaret(const QObject* object) { g_quietCaret = object; }

QuietCaret::~QuietCaret() { g_quietCaret = nullptr; }

}  // namespace tva_main
