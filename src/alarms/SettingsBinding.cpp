/*
 * Links a QLineEdit or QCheckBox to one Settings key both ways. The widget starts from the stored
 * value. A user edit or click writes the key, and the key's change handler copies the value back
 * only when the widget differs.
 */
#include "alarms/SettingsBinding.h"

#include <QCheckBox>
#include <QLineEdit>

namespace kelvora::alarms {

void SettingsBinding::bind(QLineEdit *edit, core::Settings &settings, core::Key key) {
    edit->setText(settings.text(key));
    // textEdited is emitted for user edits only, not for setText, so the copy back from Settings
    // does not write again.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [&settings, key](const QString &text) { settings.set(key, text); });
    settings.onChange(key, edit, [edit, &settings, key] {
        // The comparison leaves the text and its cursor alone when the change came from this edit.
        if (edit->text() != settings.text(key))
            edit->setText(settings.text(key));
    });
}

void SettingsBinding::bind(QCheckBox *box, core::Settings &settings, core::Key key) {
    box->setChecked(settings.flag(key));
    QObject::connect(box, &QCheckBox::clicked, box,
                     [&settings, key](bool checked) { settings.set(key, checked); });
    settings.onChange(key, box, [box, &settings, key] {
        // A handler may reverse the click (a wrong password unchecks the box).
        if (box->isChecked() != settings.flag(key))
            box->setChecked(settings.flag(key));
    });
}

} // namespace kelvora::alarms
