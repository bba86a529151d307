/*
 * Ties Qt controls to Settings values in both directions. `follow` shows the stored value at once
 * and again on every change of its key, with the widget's signals blocked while it does. Each bind
 * function then connects the control's signal to Settings::set. Because of the blocker, a value
 * shown from the model is not written back as though the user had entered it.
 */
#include "uikit/SettingsBinding.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

namespace kelvora::uikit {

using core::Key;
using core::Settings;

namespace {
// Shows the model's value now and after every change; `show` must not write back.
template <typename W, typename Show> void follow(W *widget, Settings &s, Key key, Show show) {
    auto update = [widget, show] {
        const QSignalBlocker block(widget);
        show();
    };
    update();
    s.onChange(key, widget, update);
}
} // namespace

void bindCheck(QAbstractButton *box, Settings &s, Key key) {
    follow(box, s, key, [box, &s, key] { box->setChecked(s.flag(key)); });
    QObject::connect(box, &QAbstractButton::toggled, box, [&s, key](bool on) { s.set(key, on); });
}

void bindText(QLineEdit *edit, Settings &s, Key key) {
    follow(edit, s, key, [edit, &s, key] {
        // Comparing first leaves the text and the caret untouched when the stored value already
        // matches, as it does when the user's own edit comes back through the change handler.
        if (edit->text() != s.text(key))
            edit->setText(s.text(key));
    });
    // Qt emits textEdited only for user edits, not for setText, so this direction carries only
    // what the user typed.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [&s, key](const QString &t) { s.set(key, t); });
}

void bindSpin(QSpinBox *spin, Settings &s, Key key) {
    follow(spin, s, key, [spin, &s, key] { spin->setValue(s.integer(key)); });
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [&s, key](int v) { s.set(key, v); });
}

void bindComboText(QComboBox *combo, Settings &s, Key key) {
    // currentTextChanged also fires for a programmatic setCurrentText, so the blocker in `follow`
    // is what stops the shown value from being stored again.
    follow(combo, s, key, [combo, &s, key] { combo->setCurrentText(s.text(key)); });
    QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                     [&s, key](const QString &t) { s.set(key, t); });
}

void bindComboIndex(QComboBox *combo, Settings &s, Key key) {
    follow(combo, s, key, [combo, &s, key] { combo->setCurrentIndex(s.integer(key)); });
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [&s, key](int i) { s.set(key, i); });
}

void bindTime(QTimeEdit *edit, Settings &s, Key key) {
    follow(edit, s, key, [edit, &s, key] { edit->setTime(s.time(key)); });
    QObject::connect(edit, &QTimeEdit::timeChanged, edit, [&s, key](QTime t) { s.set(key, t); });
}

void bindRadioPair(QAbstractButton *on, QAbstractButton *off, Settings &s, Key key) {
    // A checked radio button cannot be unchecked directly: check its partner instead.
    follow(on, s, key, [on, off, &s, key] {
        // `follow` blocks only `on`. Blocking `off` as well keeps the exclusive switch between the
        // two silent, so showing the flag writes nothing back.
        const QSignalBlocker blockOff(off);
        (s.flag(key) ? on : off)->setChecked(true);
    });
    // Only `on` writes the flag. When the two buttons are exclusive and the user picks `off`, `on`
    // is unchecked and its toggled(false) stores false.
    QObject::connect(on, &QAbstractButton::toggled, on,
                     [&s, key](bool checked) { s.set(key, checked); });
}

} // namespace kelvora::uikit
