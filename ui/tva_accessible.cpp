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

}  // namespace

void InstallAccessibleRoles() { QAccessible::installFactory(&ContainerAsPane); }

}  // namespace tva_main
