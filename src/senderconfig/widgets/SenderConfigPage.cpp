/*
 * Connects the generated form to the wizard and the link. Field widgets are bound to Settings
 * keys, buttons forward to the wizard's or the link's slots, and focus events on three boxes plus
 * the application's focus changes become the wizard's enter and leave steps. All display state is
 * pulled in refresh, which runs on every changed signal of the wizard or the link and once at
 * construction. refresh also switches the visible tab to the wizard's page, guarding that switch
 * so it does not count as the user leaving. A disabled address or port box is covered by a flat
 * button so that clicking it still shows the lock note.
 */
#include "senderconfig/widgets/SenderConfigPage.h"

#include "core/Settings.h"
#include "senderconfig/ConfigLink.h"
#include "senderconfig/ConfigWizard.h"
#include "senderconfig/widgets/ComPortDialog.h"
#include "ui_SenderConfigPage.h"
#include "uikit/SettingsBinding.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace kelvora::senderconfig {

using core::Key;

namespace {

// A padlock, closed or open, drawn so that the page needs no image files.
QIcon lockIcon(bool closed) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2.2));
    QPainterPath shackle;
    // The closed shackle spans x 5.5..14.5 inside the 3..17 body. The open one is moved to
    // 9.5..18.5, so its right leg stands past the body's edge.
    const qreal left = closed ? 5.5 : 9.5;
    shackle.moveTo(left, 10);
    shackle.lineTo(left, 6.5);
    shackle.arcTo(QRectF(left, 1.5, 9, 9), 180, -180);
    // Closed, the right leg runs down to y 10, into the body that starts at 9. Open, it stops at
    // 7.5, leaving a gap above the body.
    shackle.lineTo(left + 9, closed ? 10 : 7.5);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(closed ? QColor(200, 150, 30) : QColor(110, 170, 90));
    p.drawRoundedRect(QRectF(3, 9, 14, 10), 2, 2);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(10, 13.5), 1.5, 1.5);
    return QIcon(pm);
}

QString ledStyle(ConfigLink::Led led) {
    // Green and Yellow have their own colours; any other value shows red.
    const char *colour = led == ConfigLink::Led::Green    ? "#20c020"
                         : led == ConfigLink::Led::Yellow ? "#f0d000"
                                                          : "#e02020";
    return QStringLiteral("background: %1; border: 1px solid #555; border-radius: 8px;")
        .arg(QLatin1String(colour));
}

} // namespace

SenderConfigPage::SenderConfigPage(core::Settings &settings, ConfigWizard &wizard, ConfigLink &link,
                                   QWidget *parent)
    : QWidget(parent), m_settings(settings), m_wizard(wizard), m_link(link),
      m_ui(std::make_unique<Ui::SenderConfigPage>()) {
    auto &ui = *m_ui;
    ui.setupUi(this);
    // The limits come from the wizard's constants, so the boxes accept exactly what the wizard
    // checks, with the sample box stepping by 5.
    ui.edSSID->setMaxLength(ConfigWizard::kSsidMaxLength);
    ui.edRouterPassword->setMaxLength(ConfigWizard::kPasswordMaxLength);
    ui.edESPid->setMaxLength(ConfigWizard::kIdMaxLength);
    ui.spTimeout->setRange(ConfigWizard::kTimeoutMin, ConfigWizard::kTimeoutMax);
    ui.spSample->setRange(ConfigWizard::kSampleMin, ConfigWizard::kSampleMax);
    ui.spSample->setSingleStep(ConfigWizard::kSampleStep);
    ui.imgLock->setIcon(lockIcon(true));
    ui.imgUnlocked->setIcon(lockIcon(false));
    // refresh fills these boxes by position from echoBoxes() and compares each position with
    // firstMismatch, so this order is the order of the echo's pieces.
    m_echoBoxes = {ui.Panel5, ui.Panel2, ui.Panel3, ui.Panel4, ui.Panel32, ui.Panel28, ui.Panel6};
    QFont bold = ui.Label6->font();
    bold.setBold(true);
    ui.Label6->setFont(bold);
    // The overlays need the grid that setupUi built, so they are made after it.
    m_image6 = overlay(ui.edComputerIP, "Image6");
    m_image5 = overlay(ui.edServerPort, "Image5");

    // Field values reach the Settings through these bindings, and the wizard reacts to the keys
    // through its own onChange handlers.
    kelvora::uikit::bindText(ui.edComputerIP, settings, Key::edComputerIP);
    kelvora::uikit::bindText(ui.edServerPort, settings, Key::edServerPort);
    kelvora::uikit::bindText(ui.edSSID, settings, Key::edSSID);
    kelvora::uikit::bindText(ui.edRouterPassword, settings, Key::edRouterPassword);
    kelvora::uikit::bindText(ui.edESPid, settings, Key::edESPid);
    kelvora::uikit::bindSpin(ui.spTimeout, settings, Key::spTimeout);
    kelvora::uikit::bindSpin(ui.spSample, settings, Key::spSample);
    kelvora::uikit::bindComboIndex(ui.cbRes, settings, Key::cbRes);
    kelvora::uikit::bindCheck(ui.cbShow, settings, Key::cbShow);

    connect(ui.btnToTab7, &QPushButton::clicked, &wizard, &ConfigWizard::btnToTab7Click);
    connect(ui.btnToTab6, &QPushButton::clicked, &wizard, &ConfigWizard::btnToTab6Click);
    connect(ui.btnToTab8, &QPushButton::clicked, &wizard, &ConfigWizard::btnToTab8Click);
    connect(ui.btnBackTo7, &QPushButton::clicked, &wizard, &ConfigWizard::btnBackTo7Click);
    connect(ui.btnFinish, &QPushButton::clicked, &wizard, &ConfigWizard::btnFinishClick);
    connect(ui.btnWifiUpdate, &QPushButton::clicked, &wizard, &ConfigWizard::btnWifiUpdateClick);
    connect(ui.imgLock, &QToolButton::clicked, &wizard, &ConfigWizard::imgLockClick);
    connect(ui.imgUnlocked, &QToolButton::clicked, &wizard, &ConfigWizard::imgUnlockedClick);
    connect(m_image6, &QPushButton::clicked, &wizard, &ConfigWizard::Image6Click);
    connect(m_image5, &QPushButton::clicked, &wizard, &ConfigWizard::Image5Click);
    connect(ui.edComputerIP, &QLineEdit::editingFinished, &wizard, &ConfigWizard::edComputerIPExit);
    connect(ui.edServerPort, &QLineEdit::editingFinished, &wizard, &ConfigWizard::edServerPortExit);
    connect(ui.btnComPort, &QPushButton::clicked, this, &SenderConfigPage::btnComPortClick);
    connect(ui.btnConnect, &QPushButton::clicked, &link, &ConfigLink::btnConnectClick);
    connect(ui.btnReset, &QPushButton::clicked, &link, &ConfigLink::btnResetClick);
    connect(ui.btnSend, &QPushButton::clicked, &link, &ConfigLink::btnSendClick);
    // Entering and leaving boxes are events of their own, not edits.
    for (QWidget *box :
         {static_cast<QWidget *>(ui.edESPid), static_cast<QWidget *>(ui.edRouterPassword),
          static_cast<QWidget *>(ui.spSample)})
        box->installEventFilter(this);

    // Any state change of the wizard or the link redraws the whole page.
    connect(&wizard, &ConfigWizard::changed, this, &SenderConfigPage::refresh);
    connect(&link, &ConfigLink::changed, this, &SenderConfigPage::refresh);
    connect(&wizard, &ConfigWizard::pageFocusRequested, this,
            [this](ConfigWizard::Page page) { focusPage(page); });
    // The focus is moved only to a send button that can be seen and pressed.
    connect(&link, &ConfigLink::sendFocusRequested, this, [this] {
        if (m_ui->btnSend->isVisible() && m_ui->btnSend->isEnabled())
            m_ui->btnSend->setFocus();
    });
    connect(&link, &ConfigLink::finishFocusRequested, this, [this] {
        if (m_ui->btnFinish->isVisible())
            m_ui->btnFinish->setFocus();
    });
    // The application's focus changes are watched to tell when the user leaves the wizard for
    // another control.
    connect(qApp, &QApplication::focusChanged, this, &SenderConfigPage::focusMoved);
    // Brings the widgets in line with the state before the first signal arrives.
    refresh();
}

SenderConfigPage::~SenderConfigPage() = default;

QPushButton *SenderConfigPage::overlay(QWidget *box, const char *name) {
    // A transparent button in the box's own grid cell, on top of it: a disabled box takes no
    // clicks, so this one does while the box is disabled.
    auto *grid = qobject_cast<QGridLayout *>(m_ui->layAddress);
    auto *button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // fills the cell
    button->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    int row = 0, column = 0, rows = 0, columns = 0;
    // Only the box's first row and column are used, and the button is added at that cell.
    grid->getItemPosition(grid->indexOf(box), &row, &column, &rows, &columns);
    grid->addWidget(button, row, column);
    return button;
}

void SenderConfigPage::TabSheet5Show() {
    m_wizard.TabSheet5Show();
}

void SenderConfigPage::btnComPortClick() {
    // The dialog runs modally; its result is not needed here because OK writes the Settings
    // itself.
    ComPortDialog dialog(m_settings, this);
    dialog.exec();
}

bool SenderConfigPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_ui->edESPid && event->type() == QEvent::FocusIn) {
        m_wizard.edESPidEnter();
    } else if (watched == m_ui->edRouterPassword && event->type() == QEvent::FocusOut) {
        m_wizard.edRouterPasswordExit();
    } else if (watched == m_ui->spSample && event->type() == QEvent::FocusOut) {
        // Before the box puts its last value back: an emptied box means the minimum.
        m_wizard.spSampleExit(m_ui->spSample->cleanText());
    }
    // Events are only observed, never consumed, so the boxes still get their own focus handling.
    return QWidget::eventFilter(watched, event);
}

void SenderConfigPage::focusMoved(QWidget *old, QWidget *now) {
    // Only a move to another control of the same window counts; a message box or another
    // application taking the focus does not close the port.
    if (m_switchingPage || !old || !now || !isAncestorOf(old) || isAncestorOf(now) ||
        now->window() != window())
        return;
    m_wizard.PageControl2Exit();
}

void SenderConfigPage::focusPage(int page) {
    // Does nothing while the page widget is hidden; otherwise each page gets its first action
    // button.
    if (!isVisible())
        return;
    if (page == ConfigWizard::ValuesPage)
        m_ui->btnToTab7->setFocus();
    else if (page == ConfigWizard::PortPage)
        m_ui->btnConnect->setFocus();
    else if (page == ConfigWizard::UploadPage)
        m_ui->btnReset->setFocus();
}

void SenderConfigPage::refresh() {
    auto &ui = *m_ui;
    // The tab index is compared with the Page value, so the tabs must stand in the order
    // ValuesPage, PortPage, UploadPage.
    if (ui.PageControl2->currentIndex() != m_wizard.page()) {
        // Hiding the page that holds the focus hands it on, possibly out of the wizard: that
        // is no leaving by the user, so the port stays open and the focus stays here.
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        m_switchingPage = true;
        ui.PageControl2->setCurrentIndex(m_wizard.page());
        m_switchingPage = false;
        // Only a focus that left the page widget during the switch is brought back, onto the new
        // page's button.
        if (hadFocus && !isAncestorOf(QApplication::focusWidget()))
            focusPage(m_wizard.page());
    }

    // A locked address disables the box, shows the closed padlock and puts the overlay on top of
    // the box.
    const bool editable = m_wizard.addressEditable();
    ui.edComputerIP->setEnabled(editable);
    ui.imgLock->setVisible(!editable);
    ui.imgUnlocked->setVisible(editable);
    m_image6->setVisible(!editable);
    ui.edServerPort->setEnabled(m_wizard.portEditable());
    // The port box is disabled while the server runs, and its overlay then shows the note on a
    // click.
    m_image5->setVisible(!m_wizard.portEditable());
    ui.cbShow->setEnabled(m_wizard.cbShowEnabled());
    // The password is shown in clear only while cbShow stays checked, since the wizard unchecks it
    // on a wrong answer.
    ui.edRouterPassword->setEchoMode(m_wizard.passwordShown() ? QLineEdit::Normal
                                                              : QLineEdit::Password);
    ui.btnWifiUpdate->setEnabled(m_wizard.wifiUpdateEnabled());

    ui.ComLed1->setStyleSheet(ledStyle(m_link.led()));
    ui.btnConnect->setText(m_link.connectCaption());
    ui.Panel25->setVisible(m_link.connectedTagVisible());
    ui.btnToTab8->setEnabled(m_link.portPageNextEnabled());
    ui.btnReset->setEnabled(m_link.resetEnabled());
    ui.btnSend->setEnabled(m_link.sendEnabled());
    ui.btnFinish->setEnabled(m_link.finishEnabled());

    const ConfigLink::StatusLine status = m_link.status();
    ui.Label6->setText(status.text);
    // A tone other than Red or Green clears the style, which returns the label to its default
    // colour.
    ui.Label6->setStyleSheet(status.tone == ConfigLink::Tone::Red ? QStringLiteral("color: red;")
                             : status.tone == ConfigLink::Tone::Green
                                 ? QStringLiteral("color: green;")
                                 : QString());
    const QStringList echo = m_link.echoBoxes();
    for (int i = 0; i < m_echoBoxes.size(); ++i) {
        // value(i) gives an empty text past the end of the echo, so boxes without a piece are
        // cleared.
        m_echoBoxes[i]->setText(echo.value(i));
        // The first field that differs from what was sent stands out.
        m_echoBoxes[i]->setStyleSheet(i == m_link.firstMismatch() && !echo.isEmpty()
                                          ? QStringLiteral("color: red;")
                                          : QString());
    }
}

} // namespace kelvora::senderconfig
