/*
 * Binds the private key, the device id and "Show key" to Settings keys, mirrors the remaining push
 * count, shows the notifier's last reply in four labels, and sends "Test" and "Clear" to the
 * PushNotifier, with failures going out through the report callback. All mouse and key handling
 * runs through eventFilter. Each widget named in links() shows its address through statusHint on a
 * move and opens its URL on a left-button release. Moves over the quiet areas clear that hint and
 * hide the note panel, which a move over Image15 shows. Device id keystrokes are filtered, and a
 * right click on "Show key" goes to the SecretGuard. The beep and the URL opener are callbacks
 * that can be replaced.
 */
#include "alarms/widgets/PushPanel.h"

#include "alarms/PushNotifier.h"
#include "alarms/SecretGuard.h"
#include "core/Settings.h"
#include "ui_PushPanel.h"
#include "uikit/SettingsBinding.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace kelvora::alarms {

using core::Key;

namespace {
// Our own plain badge for an app store: a dark rounded plate with two lines of text.
QPixmap storeBadge(const QString &line1, const QString &line2) {
    QPixmap pm(112, 34);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The half-pixel inset keeps the one-pixel outline inside the 112 x 34 pixmap.
    plate.addRoundedRect(QRectF(0.5, 0.5, 111, 33), 6, 6);
    p.fillPath(plate, QColor(32, 32, 32));
    p.setPen(QColor(160, 160, 160));
    p.drawPath(plate);
    p.setPen(Qt::white);
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(9);
    p.setFont(small);
    p.drawText(QRect(8, 3, 100, 12), Qt::AlignLeft | Qt::AlignVCenter, line1);
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(14);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRect(8, 14, 100, 18), Qt::AlignLeft | Qt::AlignVCenter, line2);
    return pm;
}

// Our own small mark for the service link: a bell in a round blue plate.
QPixmap bellMark() {
    // A 24 x 24 blue disc with a white bell outline and a small clapper drawn beneath it.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 110, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, 24, 24));
    p.setBrush(Qt::white);
    QPainterPath bell;
    bell.moveTo(12, 5);
    bell.cubicTo(16.5, 5, 17, 9, 17, 12);
    bell.lineTo(18.5, 16);
    bell.lineTo(5.5, 16);
    bell.lineTo(7, 12);
    bell.cubicTo(7, 9, 7.5, 5, 12, 5);
    p.drawPath(bell);
    p.drawEllipse(QRectF(10, 16.5, 4, 3));
    return pm;
}
} // namespace

const std::vector<PushPanel::Link> &PushPanel::links() {
    // Built once on the first call. Each objectName must equal a widget's object name, because
    // eventFilter matches on it. An empty shown text means the hover shows the Settings' PushUrl
    // instead.
    static const std::vector<Link> list = {
        {"Label71", QUrl(QStringLiteral("https://www.pushsafer.com/")), QString()},
        {"Image12", QUrl(QStringLiteral("https://play.google.com/store/search?q=pushsafer&c=apps")),
         QStringLiteral("play.google.com: Pushsafer")},
        {"Image13", QUrl(QStringLiteral("https://apps.apple.com/search?term=pushsafer")),
         QStringLiteral("apps.apple.com: Pushsafer")},
        {"Image14", QUrl(QStringLiteral("https://apps.microsoft.com/search?query=pushsafer")),
         QStringLiteral("apps.microsoft.com: Pushsafer")},
    };
    return list;
}

PushPanel::PushPanel(core::Settings &settings, PushNotifier &push, SecretGuard &guard,
                     QLocale locale, std::function<void(const QString &)> report, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::PushPanel>()), m_settings(settings), m_push(push),
      m_guard(guard), m_locale(std::move(locale)), m_report(std::move(report)),
      m_beep([] { QApplication::beep(); }),
      m_openUrl([](const QUrl &url) { QDesktopServices::openUrl(url); }) {
    ui->setupUi(this);
    setupLinks();
    kelvora::uikit::bindText(ui->edUserKey, settings, Key::edUserKey);
    kelvora::uikit::bindText(ui->edDeviceID, settings, Key::edDeviceID);
    kelvora::uikit::bindCheck(ui->cbShowNotekey, settings, Key::cbShowNotekey);
    // Starts from the stored count, then follows each change of the key.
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
    // Starting echo mode; the guard's signal updates it afterwards.
    ui->edUserKey->setEchoMode(guard.keyShown() ? QLineEdit::Normal : QLineEdit::Password);
    // These filters serve the device id key check and the right click on "Show key".
    ui->edDeviceID->installEventFilter(this);
    ui->cbShowNotekey->installEventFilter(this);
    // Fills the reply labels with whatever reply the notifier already holds.
    showReply(push.replyLabels());
}

PushPanel::~PushPanel() = default;

void PushPanel::setupLinks() {
    ui->Image2->setPixmap(bellMark());
    ui->Image12->setPixmap(
        storeBadge(QStringLiteral("Get the app for"), QStringLiteral("Android")));
    ui->Image13->setPixmap(
        storeBadge(QStringLiteral("Get the app for"), QStringLiteral("iPhone / iPad")));
    ui->Image14->setPixmap(
        storeBadge(QStringLiteral("Get the app for"), QStringLiteral("Windows")));
    ui->Image15->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    // The note stays hidden until the mouse moves over Image15.
    ui->Panel31->hide();
    // The note keeps its place, so the lines below do not jump when it appears.
    QSizePolicy keep = ui->Panel31->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui->Panel31->setSizePolicy(keep);
    for (QWidget *w : {static_cast<QWidget *>(ui->Label71), static_cast<QWidget *>(ui->Image2),
                       static_cast<QWidget *>(ui->Image12), static_cast<QWidget *>(ui->Image13),
                       static_cast<QWidget *>(ui->Image14), static_cast<QWidget *>(ui->Image15)}) {
        // Mouse tracking delivers MouseMove without a button held, so the hover hint can work.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // The group box and these labels surround the links; moving over them clears the hover
    // feedback.
    m_quietAreas = {ui->gbPushNotifications, ui->Label73, ui->Label74, ui->Label75, ui->Label80};
    for (QWidget *w : m_quietAreas) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void PushPanel::Image15MouseMove() {
    // The wording depends on whether a NotePass is already stored: "create" when it is empty,
    // "change" otherwise.
    ui->Label85->setText(
        m_settings.NotePass().isEmpty()
            ? QStringLiteral("Right-click the 'Show key' checkbox to create an unhide password.")
            : QStringLiteral("Right-click the 'Show key' checkbox to change the unhide password."));
    ui->Panel31->show();
}

void PushPanel::Label74MouseMove() {
    emit statusHint(QString());
    ui->Panel31->hide();
}

void PushPanel::btnNotificationTestClick() {
    // A false answer from the notifier is reported as an invalid key.
    if (!m_push.btnNotificationTestClick())
        m_report(QStringLiteral("Invalid Private Key"));
}

void PushPanel::Button2Click() {
    m_push.clearReply();
}

// Accepts exactly one character: a digit, backspace, or the locale's decimal point. "7" passes and
// "a" fails. With a German locale "," passes and "." fails.
bool PushPanel::edDeviceIDKeyPress(const QString &typed) const {
    if (typed.size() != 1)
        return false;
    const QChar c = typed[0];
    return (c >= u'0' && c <= u'9') || c == u'\b' || typed == m_locale.decimalPoint();
}

bool PushPanel::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    // Moves over a link are consumed, so that the group underneath does not clear the hint.
    if (watched == ui->Image15 && type == QEvent::MouseMove) {
        Image15MouseMove();
        return true;
    }
    // The logo is treated as Label71, so hovering it or clicking it acts like the site link.
    const QObject *link = watched == ui->Image2 ? ui->Label71 : watched; // the logo is the link
    // Only the first link whose name matches handles the event. Any other event on a link widget,
    // such as a Leave or a right-button release, ends at the return false below and skips the
    // checks further down.
    for (const Link &l : links()) {
        if (link->objectName() != QLatin1String(l.objectName))
            continue;
        if (type == QEvent::MouseMove) {
            emit statusHint(l.shown.isEmpty() ? m_settings.PushUrl() : l.shown);
            return true;
        }
        if (type == QEvent::Leave)
            emit statusHint(QString());
        // Swallowing the press means the widget under the link never sees it; only the left-button
        // release opens the URL.
        if (type == QEvent::MouseButtonPress)
            return true; // the link takes the click
        if (type == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_openUrl(l.url);
            return true;
        }
        return false;
    }
    // A move over a quiet area clears the hint and hides the note, but the event is not consumed.
    if (type == QEvent::MouseMove &&
        std::find(m_quietAreas.begin(), m_quietAreas.end(), watched) != m_quietAreas.end())
        Label74MouseMove();
    if (watched == ui->edDeviceID && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Backspace is mapped to "\b" so that it goes through the same check as printable
        // characters.
        const QString typed = key->key() == Qt::Key_Backspace ? QStringLiteral("\b") : key->text();
        // Only characters are filtered; moving and editing keys work as usual.
        if (!typed.isEmpty() && (typed[0].isPrint() || typed == u'\b') &&
            !edDeviceIDKeyPress(typed)) {
            // A refused character beeps and is swallowed, so it never reaches the box.
            m_beep();
            return true;
        }
    }
    if (watched == ui->cbShowNotekey && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the right button is taken over for the guard; a left click still toggles the box as
        // usual.
        if (mouse->button() == Qt::RightButton) {
            m_guard.cbShowNotekeyMouseDown(Qt::RightButton);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// value(i) returns an empty string past the end, so a reply with fewer than four entries blanks
// the rest, and any entries beyond four are ignored.
void PushPanel::showReply(const QStringList &labels) {
    QLabel *targets[] = {ui->Label79, ui->Label101, ui->Label102, ui->Label104};
    for (int i = 0; i < 4; ++i)
        targets[i]->setText(labels.value(i));
}

} // namespace kelvora::alarms
