#include "alarms/widgets/PushPanel.h"

#include "alarms/PushNotifier.h"
#include "alarms/SecretGuard.h"
#include "core/Settings.h"
#include "ui_PushPanel.h"
#include "uikit/SettingsBinding.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kelvora::alarms {

using core::Key;

PushPanel::PushPanel(core::Settings &settings, PushNotifier &push, SecretGuard &guard,
                     QLocale locale, std::function<void(const QString &)> report, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::PushPanel>()), m_settings(settings), m_push(push),
      m_guard(guard), m_locale(std::move(locale)), m_report(std::move(report)),
      m_beep([] { QApplication::beep(); }) {
    ui->setupUi(this);
    kelvora::uikit::bindText(ui->edUserKey, settings, Key::edUserKey);
    kelvora::uikit::bindText(ui->edDeviceID, settings, Key::edDeviceID);
    kelvora::uikit::bindCheck(ui->cbShowNotekey, settings, Key::cbShowNotekey);
    ui->Label93->setText(settings.PushRemaining());
    settings.onChange(Key::PushRemaining, this,
                      [this] { ui->Label93->setText(m_settings.PushRemaining()); });

    connect(ui->btnNotificationTest, &QPushButton::clicked, this,
            &PushPanel::btnNotificationTestClick);
    connect(ui->Button2, &QPushButton::clicked, this, &PushPanel::Button2Click);
    connect(&push, &PushNotifier::replyLabelsChanged, this, &PushPanel::showReply);
    connect(&push, &PushNotifier::failed, this, [this](const QString &e) { m_report(e); });
    connect(&guard, &SecretGuard::keyShownChanged, this, [this](bool shown) {
        ui->edUserKey->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    ui->edUserKey->setEchoMode(guard.keyShown() ? QLineEdit::Normal : QLineEdit::Password);
    ui->edDeviceID->installEventFilter(this);
    ui->cbShowNotekey->installEventFilter(this);
    showReply(push.replyLabels());
}

PushPanel::~PushPanel() = default;

void PushPanel::btnNotificationTestClick() {
    if (!m_push.btnNotificationTestClick())
        m_report(QStringLiteral("Invalid Private Key"));
}

void PushPanel::Button2Click() {
    m_push.clearReply();
}

bool PushPanel::edDeviceIDKeyPress(const QString &typed) const {
    if (typed.size() != 1)
        return false;
    const QChar c = typed[0];
    return (c >= u'0' && c <= u'9') || c == u'\b' || typed == m_locale.decimalPoint();
}

bool PushPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ui->edDeviceID && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->key() == Qt::Key_Backspace ? QStringLiteral("\b") : key->text();
        // Only characters are filtered; moving and editing keys work as usual.
        if (!typed.isEmpty() && (typed[0].isPrint() || typed == u'\b') &&
            !edDeviceIDKeyPress(typed)) {
            m_beep();
            return true;
        }
    }
    if (watched == ui->cbShowNotekey && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            m_guard.cbShowNotekeyMouseDown(Qt::RightButton);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PushPanel::showReply(const QStringList &labels) {
    QLabel *targets[] = {ui->Label79, ui->Label101, ui->Label102, ui->Label104};
    for (int i = 0; i < 4; ++i)
        targets[i]->setText(labels.value(i));
}

} // namespace kelvora::alarms
