#pragma once
#include "core/Settings.h"

#include <QObject>
#include <QString>

#include <functional>

namespace kelvora::alarms {

/// Decides when the mail password and the push private key are shown in clear: the boxes
/// "Show password" and "Show key" ask for a password first. The questions go through
/// injected functions (an input box in the program, scripted answers in tests); the result
/// leaves through the two "shown" signals.
class SecretGuard : public QObject {
    Q_OBJECT
public:
    struct Prompts {
        // Asks with a title and a prompt, empty default; a cancelled box answers "".
        std::function<QString(const QString &title, const QString &prompt)> ask;
        // Shows a message at the centre of the main window.
        std::function<void(const QString &message)> inform;
        // Whether the main window is visible (changes while loading ask nothing).
        std::function<bool()> windowVisible;
    };

    SecretGuard(core::Settings &settings, Prompts prompts, QObject *parent = nullptr);

    bool mailPasswordShown() const { return m_mailPasswordShown; }
    bool keyShown() const { return m_keyShown; }

    // Run by the Settings change of the boxes, so loaded values pass through them too.
    void cbShowMailPassClick();
    void cbShowNotekeyClick();
    // Right button on "Show key": create or change the unhide password.
    void cbShowNotekeyMouseDown(Qt::MouseButton button);
    // Entering the page masks the key unless "Show key" is checked.
    void maskKeyUnlessShown();

Q_SIGNALS:
    void mailPasswordShownChanged(bool shown); // edMailPassword echo mode
    void keyShownChanged(bool shown);          // edUserKey echo mode

private:
    void setMailPasswordShown(bool shown);
    void setKeyShown(bool shown);
    // Changes a box without running its handler again.
    void setBoxQuietly(core::Key key, bool checked);

    core::Settings &m_settings;
    Prompts m_prompts;
    bool m_mailPasswordShown = false;
    bool m_keyShown = false;
    bool m_quiet = false;
};

} // namespace kelvora::alarms
