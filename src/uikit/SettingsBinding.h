#pragma once
#include "core/Settings.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

namespace kelvora::uikit {

// Two-way bindings between a control and its Settings value: the control shows the value, and
// a user change is written back (which runs the value's change handlers).
void bindCheck(QAbstractButton *box, core::Settings &settings, core::Key key);
void bindText(QLineEdit *edit, core::Settings &settings, core::Key key);
void bindSpin(QSpinBox *spin, core::Settings &settings, core::Key key);
void bindComboText(QComboBox *combo, core::Settings &settings, core::Key key);
void bindComboIndex(QComboBox *combo, core::Settings &settings, core::Key key);
void bindTime(QTimeEdit *edit, core::Settings &settings, core::Key key);
// A pair of radio buttons for one flag: `on` is checked while the flag is true, `off` otherwise.
void bindRadioPair(QAbstractButton *on, QAbstractButton *off, core::Settings &settings,
                   core::Key key);

} // namespace kelvora::uikit
