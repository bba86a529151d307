/*
 * Shows a note frame above the chart with first-start steps. The text is rebuilt on each change of
 * the server address or server state. It carries two links, which the frame turns into signals for
 * the window to act on. The Hide button only hides the frame and does not delete it.
 */
#include "ui/FirstStartGuide.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kelvora::ui {

FirstStartGuide::FirstStartGuide(QWidget *parent) : QFrame(parent), m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("FirstStartGuide"));
    // The selector names the frame by its object name, so the background and border apply to the
    // frame alone and not to the label or the button inside it.
    setStyleSheet(QStringLiteral("QFrame#FirstStartGuide { background: #fffbe6; "
                                 "border: 1px solid #d8c27a; }"));
    m_text->setObjectName(QStringLiteral("lblFirstStart"));
    m_text->setWordWrap(true);
    // RichText is needed for the bold text, the list and the links; linkActivated fires only when
    // the label does not open links itself.
    m_text->setTextFormat(Qt::RichText);
    connect(m_text, &QLabel::linkActivated, this, [this](const QString &link) {
        // Only "#system" opens the settings page; any other link, in practice "#sender", asks for
        // the sender setup page.
        if (link == QLatin1String("#system"))
            emit systemSettingsRequested();
        else
            emit senderSetupRequested();
    });
    auto *hide = new QPushButton(QStringLiteral("Hide"), this);
    hide->setObjectName(QStringLiteral("btnHideFirstStart"));
    // The frame is only hidden, so later setServerAddress or setServerActive calls still update
    // its text.
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    // The text takes all spare width (stretch 1), and the button stays at the top right.
    layout->addWidget(m_text, 1);
    layout->addWidget(hide, 0, Qt::AlignTop);
    // The first text has an empty address and the "start the server" step, because m_active starts
    // false.
    refresh();
}

QString FirstStartGuide::text() const {
    return m_text->text();
}

void FirstStartGuide::setServerAddress(const QString &address) {
    m_address = address;
    refresh();
}

void FirstStartGuide::setServerActive(bool active) {
    m_active = active;
    refresh();
}

void FirstStartGuide::refresh() {
    const QString server =
        m_active ? QStringLiteral("The web server is running.")
                 : QStringLiteral("Start the web server: <a href=\"#system\">System Settings</a>, "
                                  "\"Start Server\" (tick \"Start the server automatically\" to "
                                  "have it start with Kelvora).");
    // The address is HTML-escaped before it goes into the rich text, so characters such as '<' or
    // '&' show as typed and do not change the markup.
    m_text->setText(
        QStringLiteral("<b>Welcome to Kelvora.</b> No reading has arrived yet. To start logging:"
                       "<ol style=\"margin-top:2px; margin-bottom:0px\">"
                       "<li>%1</li>"
                       "<li>Give the Sender this address: <b>%2</b> (this computer and the "
                       "server port). Connect the Sender with its USB cable and run the wizard on "
                       "<a href=\"#sender\">Configure ESP8266</a>; it sends the address with your "
                       "WiFi name and password.</li>"
                       "<li>Readings appear on this chart from the Sender's next wake.</li></ol>")
            .arg(server, m_address.toHtmlEscaped()));
}

} // namespace kelvora::ui
