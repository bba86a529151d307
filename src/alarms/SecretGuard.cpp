/*
 * Puts the mail password and the push key behind password prompts before they are shown in clear.
 * The Settings handlers of the two boxes call the click methods. When a wrong answer has to undo a
 * box, setBoxQuietly changes the box with m_quiet set, so the handler does not ask again. Results
 * are stored in the two flags and announced by signal. Both flags start from the saved box values.
 */
#include "alarms/SecretGuard.h"

#include "core/Settings.h"

namespace kelvora::alarms {

using core::Key;

namespace {
const QString kUnhideTitle = QStringLiteral("Unhide Password");
const QString kUnhidePrompt = QStringLiteral("Enter your password");
} // namespace

SecretGuard::SecretGuard(core::Settings &settings, Prompts prompts, QObject *parent)
    : QObject(parent), m_settings(settings), m_prompts(std::move(prompts)),
      m_mailPasswordShown(settings.cbShowMailPass()), m_keyShown(settings.cbShowNotekey()) {
    // Registered with this object as context, so the handlers belong to this guard.
    m_settings.onChange(Key::cbShowMailPass, this, [this] {
        if (!m_quiet)
            cbShowMailPassClick();
    });
    m_settings.onChange(Key::cbShowNotekey, this, [this] {
        if (!m_quiet)
            cbShowNotekeyClick();
    });
}

void SecretGuard::setBoxQuietly(Key key, bool checked) {
    // While m_quiet is true, the handlers registered in the constructor skip the click methods.
    m_quiet = true;
    m_settings.set(key, checked);
    m_quiet = false;
}

void SecretGuard::cbShowMailPassClick() {
    // Unchecking never asks; it only masks.
    if (!m_settings.cbShowMailPass()) {
        setMailPasswordShown(false);
        return;
    }
    if (!m_prompts.windowVisible())
        return; // loading: the start shows or masks by the saved value
    const QString answer =
        m_prompts.ask(QStringLiteral("Show Password"), QStringLiteral("Enter Password"));
    // A wrong answer masks the password and unchecks the box again without a second prompt.
    if (answer == m_settings.edMailPassword()) {
        setMailPasswordShown(true);
    } else {
        setMailPasswordShown(false);
        setBoxQuietly(Key::cbShowMailPass, false);
    }
}

void SecretGuard::cbShowNotekeyClick() {
    // Unlike the mail box, this returns before any branch while the window is hidden, even when
    // the box is unchecked.
    if (!m_prompts.windowVisible())
        return;
    const QString notePass = m_settings.NotePass();
    if (m_settings.cbShowNotekey()) {
        if (m_prompts.ask(kUnhideTitle, kUnhidePrompt) == notePass) {
            setKeyShown(true);
        } else {
            setKeyShown(false);
            setBoxQuietly(Key::cbShowNotekey, false);
        }
    } else if (!notePass.isEmpty()) {
        setKeyShown(false);
    } else {
        // Unchecking with no unhide password: a new one is asked for and stored as answered. A
        // non-empty answer masks the key; an empty one keeps the key shown and re-checks the box.
        m_prompts.inform(
            QStringLiteral("Set a password that you can use to unhide your private key."));
        const QString answer = m_prompts.ask(kUnhideTitle, kUnhidePrompt);
        m_settings.set(Key::NotePass, answer);
        if (!answer.isEmpty()) {
            setKeyShown(false);
        } else {
            setKeyShown(true);
            setBoxQuietly(Key::cbShowNotekey, true);
        }
    }
}

void SecretGuard::cbShowNotekeyMouseDown(Qt::MouseButton button) {
    if (button != Qt::RightButton)
        return;
    // With a password set, the current one must be given before the new answer is stored, and an
    // empty new answer is stored as is.
    if (!m_settings.NotePass().isEmpty()) {
        const QString title = QStringLiteral("Change the unhide password");
        if (m_prompts.ask(title, QStringLiteral("Enter your current password.")) !=
            m_settings.NotePass())
            return;
        m_settings.set(Key::NotePass,
                       m_prompts.ask(title, QStringLiteral("Enter the new password")));
    } else {
        m_settings.set(Key::NotePass, m_prompts.ask(QStringLiteral("Create an unhide password"),
                                                    QStringLiteral("Set a password")));
    }
}

void SecretGuard::maskKeyUnlessShown() {
    // Shows or masks the key from the stored box value alone, with no prompt.
    setKeyShown(m_settings.cbShowNotekey());
}

void SecretGuard::setMailPasswordShown(bool shown) {
    m_mailPasswordShown = shown;
    emit mailPasswordShownChanged(shown);
}

void SecretGuard::setKeyShown(bool shown) {
    m_keyShown = shown;
    emit keyShownChanged(shown);
}

} // namespace kelvora::alarms
