// The ways a user pastes into a field, as the tests name them, and the
// pieces they are made of: the context menu and its Paste item, a drop from
// another program.
#pragma once

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QStringList>
#include <QWidget>

namespace tva_test {

// The paste keys, the context menu and a drop everywhere; the middle button
// where there is an X11 selection to paste.
inline QStringList PasteWays() {
  QStringList ways{"ctrl+v", "shift+insert", "menu", "drop"};
  if (QGuiApplication::clipboard()->supportsSelection()) ways << "middle click";
  return ways;
}

// Opens `edit`'s context menu as asked for at `at`, and returns it once it
// has had its turn to show; null when none opened.
inline QMenu* OpenContextMenu(QWidget* edit, QContextMenuEvent::Reason reason, QPoint at) {
  QContextMenuEvent request(reason, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &request);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // The offscreen platform activates a window it shows later, from the
  // event queue: the menu's turn comes now, not after it has closed.
  if (menu != nullptr) QCoreApplication::processEvents();
  return menu;
}

// The menu's Paste item, known by its caption in the language Qt speaks;
// null when it offers none.
inline QAction* PasteItem(const QMenu& menu, const QString& caption = QStringLiteral("Paste")) {
  QAction* paste = nullptr;
  for (QAction* action : menu.actions()) {
    if (action->text().remove(QLatin1Char('&')).startsWith(caption)) paste = action;
  }
  return paste;
}

// What another program dragging `text` onto `edit` at `at` is told while it
// hovers (enter) and when it drops.
struct DropAnswer {
  bool enterAccepted;
  Qt::DropAction enterAction;
  bool accepted;
  Qt::DropAction action;
};

inline DropAnswer DropText(QWidget* edit, QPoint at, const QString& text, Qt::DropActions offered = Qt::CopyAction,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMimeData data;
  data.setText(text);
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(edit, &enter);
  QDropEvent drop(at, offered, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(edit, &drop);
  return {enter.isAccepted(), enter.dropAction(), drop.isAccepted(), drop.dropAction()};
}

}  // namespace tva_test
