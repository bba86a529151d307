/*
 * Ties the server section of the settings page to Settings and ServerControl. Each check box and
 * line edit loads from its key, writes the user's edits back, and follows later changes to the
 * key. The server button, its caption, the port field's enabled state and the password's echo mode
 * follow ServerControl's signals.
 */
#include "intake/ServerPanel.h"

#include "core/Settings.h"
#include "ui_ServerPanel.h"

#include <QInputDialog>

namespace kelvora::intake {

using core::Key;

ServerPanel::ServerPanel(core::Settings &settings, ServerControl &control, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_ui(std::make_unique<Ui::ServerPanel>()) {
    m_ui->setupUi(this);
    bindCheck(m_ui->cbAuto, Key::cbAuto);
    bindCheck(m_ui->cbServerLogin, Key::cbServerLogin);
    bindCheck(m_ui->cbServerShow, Key::cbServerShow);
    bindText(m_ui->edServerPort, Key::edServerPort);
    bindText(m_ui->edChartName, Key::edChartName);
    bindText(m_ui->edServerUser, Key::edServerUser);
    bindText(m_ui->edServerPass, Key::edServerPass);

    // Copy ServerControl's current state first, because its signals only report later changes.
    m_ui->btnServer->setText(control.btnServerCaption());
    m_ui->edServerPort->setEnabled(!control.isActive());
    m_ui->edServerPass->setEchoMode(control.serverPasswordMasked() ? QLineEdit::Password
                                                                   : QLineEdit::Normal);
    connect(m_ui->btnServer, &QPushButton::clicked, &control, &ServerControl::btnServerClick);
    connect(&control, &ServerControl::btnServerCaptionChanged, m_ui->btnServer,
            &QPushButton::setText);
    // Using edServerPort as the context ends this connection when that widget is destroyed.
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
    // OK returns the text even when it is empty. Cancel gives nullopt, which ServerControl treats
    // as a refusal.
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

void ServerPanel::bindCheck(QCheckBox *box, Key key) {
    box->setChecked(m_settings.flag(key));
    // clicked (not toggled): only the user's click changes the setting; the model's own
    // changes come back through onChange.
    connect(box, &QCheckBox::clicked, this,
            [this, key](bool checked) { m_settings.set(key, checked); });
    // This is the reverse path: a change made through Settings elsewhere, such as ServerControl
    // unchecking cbServerShow, is shown in the box.
    m_settings.onChange(key, box, [this, box, key] { box->setChecked(m_settings.flag(key)); });
}

void ServerPanel::bindText(QLineEdit *edit, Key key) {
    edit->setText(m_settings.text(key));
    // textEdited fires only for the user's typing, not for setText, so loading a value does not
    // write it back.
    connect(edit, &QLineEdit::textEdited, this,
            [this, key](const QString &text) { m_settings.set(key, text); });
    m_settings.onChange(key, edit, [this, edit, key] {
        // The comparison skips setText when the text already matches. Typing updates the setting,
        // which notifies back here, and a repeated setText would move the cursor to the end in the
        // middle of an edit.
        if (edit->text() != m_settings.text(key))
            edit->setText(m_settings.text(key));
    });
}

} // namespace kelvora::intake
