#pragma once
#include "core/Settings.h"

class QCheckBox;
class QLineEdit;

namespace kelvora::alarms {

/// Keeps an edit box or a check box and one Settings value in step, both ways: the user's
/// change writes the value (so its change handlers run), a value set elsewhere is shown.
class SettingsBinding {
public:
    static void bind(QLineEdit *edit, core::Settings &settings, core::Key key);
    static void bind(QCheckBox *box, core::Settings &settings, core::Key key);
};

} // namespace kelvora::alarms
