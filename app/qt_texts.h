// Qt's own texts in French.
#pragma once

namespace tva_app {

// Installs Qt's French translation (the fields' context menu, the buttons
// of the error dialog) for the life of the application; Qt keeps its
// English texts when no translation is found. Returns whether one was.
bool InstallQtFrench();

}  // namespace tva_app
