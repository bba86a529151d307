#pragma once
#include <QIcon>

namespace kelvora::ui {
// The program's icon: a thermometer with a signal arc, drawn rather than shipped as a file.
QIcon programIcon();
} // namespace kelvora::ui
