/*
 * Binds the e-mail group's edit boxes and check boxes to Settings keys, so each box and its key
 * follow each other, and hands "Test" to the Mailer. The SSL box is wired by hand instead: a click
 * goes through cbUseSSLClick into the Settings, and a Settings change handler sets the box back.
 * The login switch and the password echo follow the Settings and the SecretGuard through handlers,
 * and the constructor applies their current state once so the widgets are right before any change
 * arrives. Mailer status text ends in Label41 through showStatus.
 */
#include "alarms/widgets/EmailPanel.h"

#include "alarms/Mailer.h"
#include "alarms/SecretGuard.h"
#include "core/Settings.h"
#include "ui_EmailPanel.h"
#include "uikit/SettingsBinding.h"

namespace kelvora::alarms {

using core::Key;

EmailPanel::EmailPanel(core::Settings &settings, Mailer &mailer, SecretGuard &guard,
                       QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::EmailPanel>()), m_settings(settings),
      m_mailer(mailer) {
    ui->setupUi(this);
    kelvora::uikit::bindText(ui->edMailServer, settings, Key::edMailServer);
    kelvora::uikit::bindText(ui->edMailPort, settings, Key::edMailPort);
    kelvora::uikit::bindText(ui->edMailUsername, settings, Key::edMailUsername);
    kelvora::uikit::bindText(ui->edMailPassword, settings, Key::edMailPassword);
    kelvora::uikit::bindText(ui->edMailTo, settings, Key::edMailTo);
    kelvora::uikit::bindText(ui->edMailFrom, settings, Key::edMailFrom);
    kelvora::uikit::bindText(ui->edMailSubject, settings, Key::edMailSubject);
    kelvora::uikit::bindCheck(ui->cbShowMailPass, settings, Key::cbShowMailPass);
    kelvora::uikit::bindCheck(ui->cbLogin, settings, Key::cbLogin);
    // The SSL box is not bound like the others; it starts from the stored value and is set again
    // by the handler below whenever the key changes.
    ui->cbUseSSL->setChecked(settings.cbUseSSL());
    settings.onChange(Key::cbUseSSL, this,
                      [this] { ui->cbUseSSL->setChecked(m_settings.cbUseSSL()); });

    connect(ui->cbUseSSL, &QCheckBox::clicked, this, &EmailPanel::cbUseSSLClick);
    connect(ui->btnDefault, &QPushButton::clicked, this, &EmailPanel::btnDefaultClick);
    connect(ui->btnTestMail, &QPushButton::clicked, this, &EmailPanel::btnTestMailClick);
    // This runs for any change of the key, including one made through the check box bound above,
    // so the enabled state always matches the stored value.
    settings.onChange(Key::cbLogin, this, [this] { cbLoginClick(); });
    connect(&guard, &SecretGuard::mailPasswordShownChanged, this, [this](bool shown) {
        ui->edMailPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    // The mailer reports from whichever thread sends; this lands on ours.
    connect(&mailer, &Mailer::statusChanged, this, &EmailPanel::showStatus);

    // Starting echo mode; the guard's signal only moves it afterwards.
    ui->edMailPassword->setEchoMode(guard.mailPasswordShown() ? QLineEdit::Normal
                                                              : QLineEdit::Password);
    cbLoginClick();
    // The status line starts empty until the mailer reports.
    ui->Label41->clear();
}

EmailPanel::~EmailPanel() = default;

// With SSL on the port becomes "465", otherwise "25"; it is written to the Settings only, and the
// bound port box picks it up from there.
void EmailPanel::btnDefaultClick() {
    m_settings.set(Key::edMailPort,
                   m_settings.cbUseSSL() ? QStringLiteral("465") : QStringLiteral("25"));
}

// The box's own checked state is also set back by the change handler installed in the constructor.
void EmailPanel::cbUseSSLClick(bool checked) {
    // The port follows through the Settings' own change handler for this box.
    m_settings.set(Key::cbUseSSL, checked);
}

// With login off, both labels, the user name, the password and "Show" are disabled; their stored
// values stay as they are.
void EmailPanel::cbLoginClick() {
    const bool on = m_settings.cbLogin();
    for (QWidget *w :
         {static_cast<QWidget *>(ui->Label26), static_cast<QWidget *>(ui->Label27),
          static_cast<QWidget *>(ui->edMailUsername), static_cast<QWidget *>(ui->edMailPassword),
          static_cast<QWidget *>(ui->cbShowMailPass)})
        w->setEnabled(on);
}

void EmailPanel::btnTestMailClick() {
    m_mailer.btnTestMailClick();
}

void EmailPanel::TabSheet4Show() {
    ui->btnDefault->setFocus();
}

void EmailPanel::TabSheet4Exit() {
    m_mailer.clearStatus();
}

// An error shows in red, anything else in green; repaint draws at once instead of waiting for the
// event loop.
void EmailPanel::showStatus(const QString &text, bool error) {
    ui->Label41->setText(text);
    ui->Label41->setStyleSheet(error ? QStringLiteral("color: red;")
                                     : QStringLiteral("color: green;"));
    ui->Label41->repaint();
}

} // namespace kelvora::alarms
