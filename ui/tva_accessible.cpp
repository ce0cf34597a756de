#include "ui/tva_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1StringView>
#include <QString>
#include <QWidget>

namespace tva_main {

namespace {

// Queried for each class of an object from the most derived up, before Qt's
// own factory: only a widget whose nearest class with a role of its own is
// QFrame lands here, so labels, edits and buttons keep Qt's roles.
QAccessibleInterface* ContainerAsPane(const QString& className, QObject* object) {
  if (className != QLatin1StringView("QFrame") || object == nullptr || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
}

QAccessible::UpdateHandler g_previousHandler = nullptr;

void OnlyFocusedCarets(QAccessibleEvent* event);

// Qt hands an event to the platform's bridge only while no handler is
// installed.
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
  QAccessible::installFactory(&ContainerAsPane);
  QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&OnlyFocusedCarets);
  if (previous != &OnlyFocusedCarets) g_previousHandler = previous;
}

}  // namespace tva_main
