// The application icon, in the six sizes the program carries.
#pragma once

#include <QIcon>

namespace tva_app {

QIcon ApplicationIcon();

}  // namespace tva_app
