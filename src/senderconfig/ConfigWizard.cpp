/*
 * Holds the wizard's page and its enable flags, while the field values themselves stay in the
 * Settings. The constructor subscribes to Settings changes. Most slots then change a setting, move
 * to a page or flip a flag, and emit changed so the page widget can redraw from the getters.
 * Showing the values page copies the server state into the WiFi-update flag. Showing the upload
 * page enables sending only if the link's status line already holds the upload prompt. Cable-side
 * effects (closing the port, the status line, the send and reset buttons) go through the
 * ConfigLink, and the WiFi update also raises a flag in the SharedState.
 */
#include "senderconfig/ConfigWizard.h"

#include "core/LocalAddress.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "senderconfig/ConfigLink.h"

namespace kelvora::senderconfig {

using core::Key;

const QString ConfigWizard::kInvalidAddress = QStringLiteral("Local IP address is not valid!");
const QString ConfigWizard::kLockedAddressNote =
    QStringLiteral("This value is assigned automatically as the local computer's IP address.\n"
                   "To edit this address, click the lock icon.");
const QString ConfigWizard::kPortLockedNote =
    QStringLiteral("Stop the server to change the Port value.");

namespace {
const QString kPasswordPlaceholder = QStringLiteral("(router password)");
const QString kIdPlaceholder = QStringLiteral("(ESP ID)");
} // namespace

ConfigWizard::ConfigWizard(core::Settings &settings, core::SharedState &shared, ConfigLink &link,
                           QObject *parent)
    : QObject(parent), m_settings(settings), m_shared(shared), m_link(link),
      m_address(&core::localIPv4Address) {
    // Every change of cbShow, from the check box or from code, runs this handler, so cbShowClick's
    // own unchecking re-enters it.
    settings.onChange(Key::cbShow, this, [this] { cbShowClick(); });
    settings.onChange(Key::edRouterPassword, this, [this] {
        // At start the box counts as filled unless it holds the placeholder; afterwards only
        // leaving the box decides.
        if (!m_windowVisible)
            m_showEnabled = m_settings.edRouterPassword() != kPasswordPlaceholder;
    });
    // The lock and both parts of ServerAddress feed getters the page shows, so a change from any
    // source asks for a redraw.
    for (Key key : {Key::LocalIPLocked, Key::edComputerIP, Key::edServerPort})
        settings.onChange(key, this, [this] { Q_EMIT changed(); });
}

bool ConfigWizard::addressEditable() const {
    return !m_settings.LocalIPLocked();
}

bool ConfigWizard::passwordShown() const {
    return m_settings.cbShow();
}

// Joins the stored address and port with a colon as they are; neither part is checked here.
QString ConfigWizard::ServerAddress() const {
    return m_settings.edComputerIP() + QLatin1Char(':') + m_settings.edServerPort();
}

int ConfigWizard::snapSampleInterval(int minutes) {
    // Adding half a step before the integer division rounds to the nearest multiple of 5: 7 gives
    // 9/5*5 = 5, 8 gives 10/5*5 = 10, 63 gives 65 and is bounded to 60, and -3 gives 0 and is
    // bounded to 5.
    const int snapped = (minutes + kSampleStep / 2) / kSampleStep * kSampleStep;
    return qBound(kSampleMin, snapped, kSampleMax);
}

void ConfigWizard::setPage(Page page) {
    m_page = page;
    // changed goes out first so the page widget switches its visible tab before the show step asks
    // for focus on a button of that tab; PortPage has no show step.
    Q_EMIT changed();
    if (page == ValuesPage)
        TabSheet6Show();
    else if (page == UploadPage)
        TabSheet8Show();
}

void ConfigWizard::TabSheet5Show() {
    setPage(ValuesPage);
}

void ConfigWizard::TabSheet6Show() {
    // WiFi Update is offered on the values page only while the server runs.
    m_wifiUpdateEnabled = m_serverActive;
    Q_EMIT changed();
    Q_EMIT pageFocusRequested(ValuesPage);
}

void ConfigWizard::TabSheet8Show() {
    // A handshake that arrived while page 2 showed left its prompt in the status line.
    m_link.setSendEnabled(m_link.status().text == ConfigLink::kUploadPrompt);
    // Reset is always available on the upload page, whatever the link's state.
    m_link.setResetEnabled(true);
    Q_EMIT pageFocusRequested(UploadPage);
}

void ConfigWizard::btnToTab7Click() {
    setPage(PortPage);
}

void ConfigWizard::btnToTab6Click() {
    setPage(ValuesPage);
}

void ConfigWizard::btnToTab8Click() {
    // Without an open port the Next button does nothing.
    if (m_link.isOpen())
        setPage(UploadPage);
}

void ConfigWizard::btnBackTo7Click() {
    setPage(PortPage);
}

void ConfigWizard::btnFinishClick() {
    // The port is closed before the wizard returns to its first page.
    m_link.closePort();
    setPage(ValuesPage);
}

// Called when the focus leaves the wizard; the connect button's action runs only while the port is
// open.
void ConfigWizard::PageControl2Exit() {
    if (m_link.isOpen())
        m_link.btnConnectClick();
}

void ConfigWizard::edESPidEnter() {
    // Only the placeholder text is cleared on entering, so a real id stays for editing.
    if (m_settings.edESPid() == kIdPlaceholder)
        m_settings.set(Key::edESPid, QString());
}

void ConfigWizard::edRouterPasswordExit() {
    // Leaving the password box empty disables "Show password"; any text enables it.
    m_showEnabled = !m_settings.edRouterPassword().isEmpty();
    Q_EMIT changed();
}

void ConfigWizard::cbShowClick() {
    // Only a check made while the window shows and no prompt is open asks. While loading, a stored
    // checked state is kept without asking, and m_asking stops a change during the prompt from
    // opening a second one.
    if (m_settings.cbShow() && m_windowVisible && !m_asking) {
        m_asking = true;
        const std::optional<QString> answer =
            m_prompt ? m_prompt(QStringLiteral("Show Password"), QStringLiteral("Enter Password"),
                                QString())
                     : std::nullopt;
        m_asking = false;
        // No prompt set, a cancel, or any answer not exactly equal to the stored password unchecks
        // the box.
        if (!answer || *answer != m_settings.edRouterPassword())
            m_settings.set(Key::cbShow, false); // runs this handler again, unchecked
    }
    Q_EMIT changed();
}

void ConfigWizard::edComputerIPExit() {
    // The address is checked, but serverAddressLeft follows whether or not it is valid.
    checkLocalAddress();
    Q_EMIT serverAddressLeft();
}

void ConfigWizard::edServerPortExit() {
    Q_EMIT serverAddressLeft();
}

// Only ever turns sending off; a valid address leaves the status line and the send button as they
// were.
bool ConfigWizard::checkLocalAddress() {
    if (core::isValidIPv4(m_settings.edComputerIP()))
        return true;
    m_link.setStatus(kInvalidAddress, ConfigLink::Tone::Red);
    m_link.setSendEnabled(false);
    return false;
}

void ConfigWizard::Image6Click() {
    // The overlay click explains the lock only while the address is locked.
    if (m_settings.LocalIPLocked())
        Q_EMIT message(kLockedAddressNote);
}

void ConfigWizard::Image5Click() {
    if (m_serverActive)
        Q_EMIT message(kPortLockedNote);
}

void ConfigWizard::imgLockClick() {
    // Unlocking only makes the box editable; the address text stays as it is.
    m_settings.set(Key::LocalIPLocked, false);
    Q_EMIT changed();
}

void ConfigWizard::imgUnlockedClick() {
    m_settings.set(Key::LocalIPLocked, true);
    // Locking overwrites the address with the one from the address source (core::localIPv4Address
    // unless setAddressSource replaced it), so the server's copy must follow.
    m_settings.set(Key::edComputerIP, m_address());
    Q_EMIT changed();
    Q_EMIT serverAddressLeft();
}

void ConfigWizard::spSampleExit(const QString &text) {
    bool ok = false;
    // Text that is not a number, such as an emptied box, stores the minimum 5; "12" becomes 10 and
    // "13" becomes 15.
    const int minutes = text.trimmed().toInt(&ok);
    m_settings.set(Key::spSample, ok ? snapSampleInterval(minutes) : kSampleMin);
    Q_EMIT watchdogRestartRequested();
}

void ConfigWizard::btnWifiUpdateClick() {
    if (!m_wifiUpdateEnabled)
        return; // the Sender polls the web server: nothing to hand over while it is stopped
    // The notice on the link and the shared flag are set together; updatePollAnswered clears the
    // notice.
    m_link.setPendingNotice(QStringLiteral("WiFi Update Pending"), true);
    m_shared.UpdatePending = true;
    Q_EMIT watchdogRestartRequested();
}

void ConfigWizard::setServerActive(bool active) {
    m_serverActive = active;
    // The WiFi update follows the server state. Stopping the server turns sending off, but
    // starting it does not turn sending on.
    m_wifiUpdateEnabled = active;
    if (!active)
        m_link.setSendEnabled(false);
    Q_EMIT changed();
}

void ConfigWizard::updatePollAnswered() {
    m_link.setPendingNotice(QStringLiteral("UPDATE PENDING"), false);
}

} // namespace kelvora::senderconfig
