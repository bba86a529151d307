/*
 * Builds the server settings group: each check box and line edit is tied to its Settings key, the
 * button caption, the port box's enabled state and the password echo mode are copied from
 * ServerControl once, and signal connections keep them following it afterwards. Clicking the
 * button and leaving the port box go straight to ServerControl, while leaving the chart-name box
 * is passed on as this panel's own edChartNameExit signal.
 */
#include "intake/widgets/ServerPanel.h"

#include "core/Settings.h"
#include "ui_ServerPanel.h"
#include "uikit/SettingsBinding.h"

#include <QInputDialog>

namespace kelvora::intake {

using core::Key;

ServerPanel::ServerPanel(core::Settings &settings, ServerControl &control, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_ui(std::make_unique<Ui::ServerPanel>()) {
    m_ui->setupUi(this);
    kelvora::uikit::bindCheck(m_ui->cbAuto, settings, Key::cbAuto);
    kelvora::uikit::bindCheck(m_ui->cbServerLogin, settings, Key::cbServerLogin);
    kelvora::uikit::bindCheck(m_ui->cbServerShow, settings, Key::cbServerShow);
    kelvora::uikit::bindText(m_ui->edServerPort, settings, Key::edServerPort);
    kelvora::uikit::bindText(m_ui->edChartName, settings, Key::edChartName);
    kelvora::uikit::bindText(m_ui->edServerUser, settings, Key::edServerUser);
    kelvora::uikit::bindText(m_ui->edServerPass, settings, Key::edServerPass);

    m_ui->btnServer->setText(control.btnServerCaption());
    // The port can be edited only while the server is not active; the serverActiveChanged
    // connection below keeps this in step with later changes.
    m_ui->edServerPort->setEnabled(!control.isActive());
    m_ui->edServerPass->setEchoMode(control.serverPasswordMasked() ? QLineEdit::Password
                                                                   : QLineEdit::Normal);
    connect(m_ui->btnServer, &QPushButton::clicked, &control, &ServerControl::btnServerClick);
    connect(&control, &ServerControl::btnServerCaptionChanged, m_ui->btnServer,
            &QPushButton::setText);
    // The port box is the context of this connection, so the connection ends when that widget is
    // destroyed along with the panel.
    connect(&control, &ServerControl::serverActiveChanged, m_ui->edServerPort,
            [this](bool active) { m_ui->edServerPort->setEnabled(!active); });
    connect(m_ui->edServerPort, &QLineEdit::editingFinished, &control,
            &ServerControl::edServerPortExit);
    connect(m_ui->edChartName, &QLineEdit::editingFinished, this, &ServerPanel::edChartNameExit);
    connect(&control, &ServerControl::serverPasswordMaskChanged, m_ui->edServerPass,
            [this](bool masked) {
                m_ui->edServerPass->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
            });
}

ServerPanel::~ServerPanel() = default;

ServerControl::Prompt ServerPanel::inputBoxPrompt(QWidget *parent) {
    // The parent is captured as a raw pointer, so the prompt must be called only while that widget
    // exists. A cancelled dialog gives nullopt, and an accepted one gives the typed text, which
    // may be empty.
    return [parent](const QString &title, const QString &prompt,
                    const QString &defaultText) -> std::optional<QString> {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
        if (!ok)
            return std::nullopt;
        return answer;
    };
}

} // namespace kelvora::intake
