/*
 * The main window. It builds the tabbed UI around the Application and routes the subsystems'
 * signals to status-bar panels, toolbar labels and one report function. Setup happens in three
 * stages. The constructor builds every panel except the alarms. FormCreate starts the application
 * and then builds the alarm part, which uses the signal view and the CSV panel made earlier.
 * FormShow runs on program-initiated shows, or once through runHeadless when there is no window.
 * Headless mode sends every report and error to stderr instead of a message box. Closing goes
 * through FormCloseQuery exactly once, and minimising may move the window to the tray.
 */
#include "ui/TForm1.h"

#include "alarms/SecretGuard.h"
#include "alarms/widgets/AlarmPanel.h"
#include "alarms/widgets/LostSignalAnimation.h"
#include "alarms/widgets/NotificationPage.h"
#include "alarms/widgets/PushPanel.h"
#include "chart/widgets/ChartAppearancePanel.h"
#include "chart/widgets/ChartImage.h"
#include "chart/widgets/ChartPage.h"
#include "chart/widgets/ChartWidget.h"
#include "chart/widgets/PageImageOutput.h"
#include "chart/widgets/SignalGauge.h"
#include "core/EmbeddedFiles.h"
#include "core/LocaleFormat.h"
#include "highchart/HighChartRules.h"
#include "highchart/widgets/HighChartPanel.h"
#include "highchart/widgets/HighChartTab.h"
#include "intake/widgets/ServerPanel.h"
#include "senderconfig/widgets/SenderConfigPage.h"
#include "store/widgets/CsvPanel.h"
#include "store/widgets/DataBackupPanel.h"
#include "ui/AppIcon.h"
#include "ui/ChartDays.h"
#include "ui/FirstStartGuide.h"
#include "ui/ImageButtonHints.h"
#include "ui/TForm2.h"
#include "ui_TForm1.h"
#include "uikit/ContentWidthCap.h"
#include "uikit/SettingsBinding.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace kelvora::ui {

using core::Key;

namespace {
// The tab indices the code checks directly: the chart is tab 0 and the highchart tab is 1.
constexpr int kChartPage = 0;
constexpr int kHighchartPage = 1;
// The widest that ContentWidthCap lets the four settings pages grow.
constexpr int kSettingsPageWidth = 1100;
} // namespace

// The order of the setup calls matters. setupServer connects to m_chartImage, which setupChart
// creates. setupImageCommands uses m_highChartTab from setupHighChart, and it needs m_tmrHint to
// exist already.
TForm1::TForm1(app::Application &app, bool headless, QWidget *parent)
    : QMainWindow(parent), m_app(app), ui(new Ui::TForm1), m_headless(headless) {
    ui->setupUi(this);
    setWindowIcon(programIcon());
    setupToolbar();
    setupStatusBar();
    setupTray();
    setupChart();
    setupServer();
    setupSenderConfig();
    setupHighChart();
    setupStore();
    bindSettings();

    m_tmrHint = new QTimer(this);
    m_tmrHint->setInterval(2000);
    connect(m_tmrHint, &QTimer::timeout, this, &TForm1::tmrHintTimer);
    setupImageCommands();

    // This is connected only after the panels exist, because PageControl1Change uses
    // m_highChartTab, m_serverPanel, m_csvPanel and the others.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);
    connect(ui->Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(ui->Exit2, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(ui->About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(ui->Help2, &QAction::triggered, this, &TForm1::Help2Click);
    connect(ui->RestoreKelvora1, &QAction::triggered, this, &TForm1::RestoreKelvora1Click);
    // The File and Edit menus refresh which items are visible each time they open.
    connect(ui->F1, &QMenu::aboutToShow, this, &TForm1::updateFileMenus);
    connect(ui->Edit, &QMenu::aboutToShow, this, &TForm1::updateFileMenus);
    connect(&m_app, &app::Application::generalError, this, &TForm1::report);

    // The About dialog is built once and reused; About1Click shows it modally.
    m_about = new TForm2(this);
    m_about->setFolderText(m_app.paths().describe());
    m_about->hide();

    // Settings pages keep a readable width in a maximised window, over a quiet background.
    ui->PageControl1->tabBar()->setExpanding(false);
    ui->PageControl1->tabBar()->setElideMode(Qt::ElideRight);
    for (QWidget *page : {ui->TabSheet2, ui->TabSheet3, ui->TabSheet4, ui->TabSheet5}) {
        new uikit::ContentWidthCap(page, kSettingsPageWidth);
        // WA_StyledBackground makes a plain QWidget paint its style-sheet background, and the
        // object-name selector keeps the gradient off the child widgets.
        page->setAttribute(Qt::WA_StyledBackground);
        page->setStyleSheet(QStringLiteral("QWidget#%1 { background: qlineargradient(x1:0, y1:0, "
                                           "x2:0, y2:1, stop:0 #f7f9fc, stop:1 #dfe7f1); }")
                                .arg(page->objectName()));
    }
}

TForm1::~TForm1() {
    // ui is a raw pointer the window owns, so it is deleted here.
    delete ui;
}

void TForm1::setupToolbar() {
    QStyle *st = style();
    ui->btnSave->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    // fromTheme falls back to the given standard icon when the desktop theme has no such icon.
    ui->btnPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                           st->standardIcon(QStyle::SP_FileDialogDetailedView)));
    ui->btnCopy->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy"),
                                          st->standardIcon(QStyle::SP_FileDialogContentsView)));
    ui->btnExport->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui->btnCancel->setIcon(st->standardIcon(QStyle::SP_MediaVolumeMuted));
    // The banners, the pending notice, the server-running label and the siren Cancel button start
    // hidden; signals show them later.
    for (QWidget *w : {static_cast<QWidget *>(ui->Label45), static_cast<QWidget *>(ui->Label43),
                       static_cast<QWidget *>(ui->Label92), static_cast<QWidget *>(ui->Label8),
                       static_cast<QWidget *>(ui->btnCancel)})
        w->hide();
    ui->Label43->setText(QString());
}

void TForm1::setupStatusBar() {
    // Panel 0 shows the server status, 1 the retention status, 2 the push notes and 3 the sender
    // link. The first three have fixed widths, and the last stretches over the rest of the bar,
    // never narrower than 50.
    const int widths[4] = {230, 170, 250, 50};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i < 3) {
            m_panels[i]->setFixedWidth(widths[i]);
            statusBar()->addWidget(m_panels[i]);
        } else {
            m_panels[i]->setMinimumWidth(widths[i]);
            statusBar()->addWidget(m_panels[i], 1);
        }
    }
    m_panels[0]->setText(QStringLiteral("Server Stopped"));
}

void TForm1::setupTray() {
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_trayMenu->addAction(ui->RestoreKelvora1);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(ui->Exit2);
    // The tray icon is created hidden; changeEvent shows it when the window is minimised to the
    // tray.
    m_tray = new QSystemTrayIcon(programIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(QStringLiteral("Kelvora"));
    m_tray->setContextMenu(m_trayMenu);
    // A left click opens the menu too.
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is the plain left click; the right click already opens the context menu
                // through setContextMenu.
                if (reason == QSystemTrayIcon::Trigger)
                    m_trayMenu->popup(QCursor::pos());
            });
}

void TForm1::setupChart() {
    m_chartPage = new chart::ChartPage(m_app.chartModel(), m_app.settings(), ui->TabSheet1);
    ui->layChart->addWidget(m_chartPage);
    m_chart = m_chartPage->chart();
    auto *appearance = new chart::ChartAppearancePanel(m_app.settings(), ui->GroupBox8);
    ui->lay_GroupBox8->addWidget(appearance);
    connect(appearance, &chart::ChartAppearancePanel::cbVGridClick, this, [this] {
        // The grid box rebuilds the chart only while the window is visible and TabSheet2 is the
        // current tab.
        cbVGridClick(isVisible(), ui->PageControl1->currentWidget() == ui->TabSheet2,
                     m_app.restorer(), m_app.recorder());
    });
    m_chartImage =
        new chart::ChartImage(*m_chart, m_app.chartModel(), m_app.settings(), m_app.shared(),
                              m_app.paths().webFolder(), m_app.locale(), this);
    m_signal = new chart::SignalStrengthView(ui->pnlToolbar);
    ui->laySignal->addWidget(m_signal);
    // Registers SignalStrength so it can travel through queued signal connections.
    qRegisterMetaType<chart::SignalStrength>();
    connect(&m_app.plot(), &pipeline::PlotUpdater::signalStrengthChanged, m_signal,
            &chart::SignalStrengthView::showStrength);
    // The recorder's failures go to stderr only without a window; with a window this connection is
    // not made at all.
    if (m_headless)
        connect(&m_app.recorder(), &store::Recorder::failureReport, this,
                [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    connect(&m_app.restorer(), &store::Restorer::replayFinished, m_chartImage,
            &chart::ChartImage::afterRestore);
    connect(m_chartImage, &chart::ChartImage::message, this, &TForm1::report);
    connect(m_chartImage, &chart::ChartImage::generalError, this, &TForm1::report);
    connect(m_chartImage, &chart::ChartImage::sampleWebPageNeeded, this, [this] {
        // UpDateHTML returns an error text, which is empty on success, so a report is made only on
        // failure.
        const QString error = m_app.serverControl().UpDateHTML();
        if (!error.isEmpty())
            report(error);
    });
}

void TForm1::setupServer() {
    intake::ServerControl &control = m_app.serverControl();
    m_serverPanel = new intake::ServerPanel(m_app.settings(), control, ui->TabSheet3);
    ui->layServer->addWidget(m_serverPanel);
    // The server control asks its questions through a prompt parented to this window.
    control.setPrompt(intake::ServerPanel::inputBoxPrompt(this));
    connect(m_serverPanel, &intake::ServerPanel::edChartNameExit, m_chartImage,
            &chart::ChartImage::edChartNameExit);
    connect(&control, &intake::ServerControl::serverActiveChanged, this, [this](bool active) {
        // Label8 and Label37 are always set opposite to each other: one shows for a running
        // server, the other for a stopped one.
        ui->Label8->setVisible(active);
        ui->Label37->setVisible(!active);
        // m_animation stays null until setupAlarms runs in FormCreate, so a server change before
        // then skips it.
        if (m_animation)
            m_animation->hide();
    });
    connect(&control, &intake::ServerControl::statusTextChanged, m_panels[0], &QLabel::setText);
    connect(&control, &intake::ServerControl::errorMessage, this, &TForm1::report);
}

void TForm1::setupSenderConfig() {
    senderconfig::ConfigLink &link = m_app.configLink();
    senderconfig::ConfigWizard &wizard = m_app.wizard();
    m_senderPage =
        new senderconfig::SenderConfigPage(m_app.settings(), wizard, link, ui->TabSheet5);
    ui->layWizard->addWidget(m_senderPage);
    wizard.setPrompt(intake::ServerPanel::inputBoxPrompt(this));
    connect(&link, &senderconfig::ConfigLink::message, this, &TForm1::report);
    connect(&wizard, &senderconfig::ConfigWizard::message, this, &TForm1::report);
    // The toolbar's pending notice and status bar panel 3 follow the link.
    connect(&link, &senderconfig::ConfigLink::changed, this, [this, &link] {
        // The notice label and panel 3 are refreshed together from the link on each change.
        ui->Label92->setText(link.pendingCaption());
        ui->Label92->setVisible(link.pendingVisible());
        m_panels[3]->setText(link.statusPanelText());
    });
}

void TForm1::setupHighChart() {
    highchart::PageGenerator &generator = m_app.pageGenerator();
    m_highChartPanel = new highchart::HighChartPanel(m_app.settings(), generator, ui->GroupBox7);
    m_highChartPanel->setDialogParent(this);
    ui->lay_GroupBox7->addWidget(m_highChartPanel);
    m_highChartTab = new highchart::HighChartTab(generator, m_app.pageWorker(), ui->TabSheet9);
    ui->layHighchart->addWidget(m_highChartTab);
    connect(m_highChartPanel, &highchart::HighChartPanel::settingsPageWanted, this,
            [this] { ui->PageControl1->setCurrentWidget(ui->TabSheet2); });
    connect(&generator, &highchart::PageGenerator::daysAvailableChanged, m_highChartPanel,
            &highchart::HighChartPanel::showDaysAvailable);
    connect(&m_app.restorer(), &store::Restorer::daysAvailableTextChanged, m_highChartPanel,
            [this](const QString &text) {
                // The signal brings only the text; the day count is read from the Restorer when
                // the signal arrives.
                m_highChartPanel->showDaysAvailable(m_app.restorer().DaysAvailable(), text);
            });
}

void TForm1::setupStore() {
    store::Retention &retention = m_app.retention();
    m_dataPanel =
        new store::DataBackupPanel(m_app.settings(), m_app.recorder(), retention, ui->TabSheet3);
    ui->layDataBackup->addWidget(m_dataPanel);
    connect(&m_app.restorer(), &store::Restorer::linesSkipped, this,
            [this](qint64 count, const QString &text) {
                // The panel is updated on every signal, and an empty text clears an earlier
                // notice; stderr gets the text only when headless and something was actually
                // skipped.
                m_dataPanel->showSkippedLines(text);
                if (m_headless && count > 0)
                    std::fprintf(stderr, "%s\n", qPrintable(text));
            });
    m_csvPanel = new store::CsvPanel(m_app.settings(), m_app.recorder(), m_app.clock(),
                                     m_app.locale(), ui->GroupBox6);
    ui->layCsv->addWidget(m_csvPanel);
    // The count is read on demand, so the CSV panel always sees the temperature series' current
    // size.
    m_csvPanel->setPointCount(
        [this] { return m_app.chartModel().count(chart::SeriesId::Temperature); });
    connect(ui->btnExport, &QToolButton::clicked, m_csvPanel, &store::CsvPanel::btnExportClick);
    connect(ui->ExportasCSV1, &QAction::triggered, m_csvPanel, &store::CsvPanel::btnExportClick);
    // Retention asks for the window's visibility through this callback at the moment it needs it.
    retention.setWindowVisibleQuery([this] { return isVisible(); });
    connect(&retention, &store::Retention::statusTextChanged, this,
            [this](const QString &text, const QColor &colour) {
                // An invalid colour clears the style sheet, so the panel falls back to the default
                // text colour.
                m_panels[1]->setStyleSheet(
                    colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
                m_panels[1]->setText(text);
            });
    connect(&retention, &store::Retention::restoreFailed, this, &TForm1::report);
    connect(&retention, &store::Retention::trimFailed, this, [this](const QString &text) {
        if (!m_headless) // without a window the trim has already said it on stderr
            report(text);
    });
}

// Called from FormCreate only, after m_app.start() or when start fails but hasAlarms() is true. It
// needs m_signal and m_csvPanel from earlier setup.
void TForm1::setupAlarms() {
    alarms::AlarmSubsystem &al = m_app.alarms();
    alarms::AlarmEngine &engine = al.engine;
    m_animation = new alarms::LostSignalAnimation(ui->pnlToolbar);
    ui->layAnimate->addWidget(m_animation);
    m_animation->hide();
    connect(&engine, &alarms::AlarmEngine::alarmBannerChanged, this,
            [this](const QString &caption, bool visible) {
                ui->Label43->setText(caption);
                ui->Label43->setVisible(visible);
            });
    connect(&engine, &alarms::AlarmEngine::batteryBannerChanged, ui->Label45, &QWidget::setVisible);
    connect(&engine, &alarms::AlarmEngine::animationVisibleChanged, m_animation,
            &QWidget::setVisible);
    connect(&engine, &alarms::AlarmEngine::signalLost, m_signal,
            &chart::SignalStrengthView::showSignalLost);
    connect(&engine, &alarms::AlarmEngine::watchdogError, this, &TForm1::report);
    // A reading's push that failed is tried again at the next alarming reading: a note, not
    // a message box at every reading.
    connect(&engine, &alarms::AlarmEngine::alertSendFailed, this, [this](const QString &error) {
        // A failed push is written to panel 2 and not shown as a dialog, and each failure
        // overwrites the previous note.
        m_panels[2]->setText(QStringLiteral("Push notification failed: ") + error);
    });
    connect(&al.siren, &alarms::SirenPlayer::cancelVisibleChanged, ui->btnCancel,
            &QWidget::setVisible);
    connect(ui->btnCancel, &QToolButton::clicked, &al.siren, &alarms::SirenPlayer::btnCancelClick);
    // Called once while the alarms are set up.
    al.siren.cbSoundAlarmClick();

    // The guard is parented to the window, which therefore owns it.
    auto *guard = new alarms::SecretGuard(m_app.settings(),
                                          alarms::NotificationPage::dialogPrompts(this), this);
    m_notificationPage = new alarms::NotificationPage(
        m_app.settings(), al.mailer, al.push, *guard, m_app.locale(),
        [this](const QString &text) { report(text); }, ui->TabSheet4);
    ui->layNotification->addWidget(m_notificationPage);
    // The beep lambdas capture the alarm subsystem by reference, so it has to outlive the panels
    // that hold them.
    m_notificationPage->pushPanel()->setBeep([&al] { al.siren.beep(); });
    connect(m_notificationPage->pushPanel(), &alarms::PushPanel::statusHint, m_panels[2],
            &QLabel::setText);

    m_alarmPanel = new alarms::AlarmPanel(
        m_app.settings(), al.siren, m_app.locale(), [this](const QString &text) { report(text); },
        ui->GroupBox3);
    ui->lay_GroupBox3->addWidget(m_alarmPanel);
    connect(m_alarmPanel, &alarms::AlarmPanel::notificationPageRequested, this,
            [this] { ui->PageControl1->setCurrentWidget(ui->TabSheet4); });
    m_csvPanel->setBeep([&al] { al.siren.beep(); });
}

void TForm1::report(const QString &text) {
    // Every message sent through report ends here: on stderr when headless, otherwise in a warning
    // box.
    if (m_headless)
        std::fprintf(stderr, "%s\n", qPrintable(text));
    else
        QMessageBox::warning(this, QStringLiteral("Kelvora"), text);
}

void TForm1::bindSettings() {
    core::Settings &s = m_app.settings();
    uikit::bindCheck(ui->cbMinimize, s, Key::cbMinimize);
    uikit::bindCheck(ui->cbStartMinimized, s, Key::cbStartMinimized);
    uikit::bindCheck(ui->cbSampleWeb, s, Key::cbSampleWeb);
    s.onChange(Key::cbMinimize, this, [this] { cbMinimizeClick(); });
    // A new day count resizes the chart page, rebuilds it if the window is visible, writes the
    // chart image and relabels the day word.
    s.onChange(Key::spChartDays, this, [this, &s] {
        m_chartPage->dayLabel()->setText(spChartDaysChange(s.spChartDays(), isVisible(),
                                                           m_app.chartModel(), m_app.restorer(),
                                                           m_app.recorder(), *m_chartImage));
    });
    auto highchartTab = [this, &s] {
        const bool on = s.cbHighChart();
        // Tab 1 (highchart) is shown only with cbHighChart set; tab 2's caption and the grid box's
        // caption change with the same flag.
        ui->PageControl1->setTabVisible(kHighchartPage, on);
        ui->PageControl1->setTabText(2, highchart::settingsPageCaption(on));
        // The grid box is looked up by name anywhere below the window; if none is found, the
        // caption is left alone.
        if (auto *grid = findChild<QAbstractButton *>(QStringLiteral("cbVGrid")))
            grid->setText(highchart::gridBoxCaption(on));
    };
    s.onChange(Key::cbHighChart, this, highchartTab);
    // Run once so the tabs match the stored setting before any change.
    highchartTab();
}

void TForm1::FormCreate() {
    const core::Settings &s = m_app.settings();
    // A first start means no settings file exists at this moment.
    const bool firstStart = !QFile::exists(m_app.paths().settingsFile());
    if (!m_headless && screen()) {
        const QRect area = screen()->availableGeometry();
        // Centres the window on the screen's free area: an 800×600 window on an area centred at
        // (960,520) moves to (560,220).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    try {
        // If the data file cannot be created, the alarms are still built when the application has
        // them and the error is reported. The rest of the start-up, including the first-start
        // guide, is then skipped.
        m_app.start();
    } catch (const core::FileCreateError &e) {
        if (m_app.hasAlarms())
            setupAlarms();
        report(QString::fromStdString(e.what()));
        return;
    }
    setupAlarms();
    // The data panel's path is filled only after start, once the recorder has its data file.
    m_dataPanel->showDataFilePath(m_app.recorder().DataFilePath());
    m_chartImage->startRendering();
    // The same words as after a change of the day count.
    m_chartPage->dayLabel()->setText(s.spChartDays() < 2 ? QStringLiteral("day")
                                                         : QStringLiteral("days"));
    const int tab = s.ChartTab();
    // The saved tab is restored only for the highchart page with highchart on; anything else opens
    // the chart page, so ChartTab 1 with cbHighChart off opens tab 0.
    ui->PageControl1->setCurrentIndex(tab == kHighchartPage && s.cbHighChart() ? kHighchartPage
                                                                               : kChartPage);
    m_csvPanel->ComboBox1Change();
    // The link's status text is shown once, then cleared in the link.
    m_panels[3]->setText(m_app.configLink().statusPanelText());
    m_app.configLink().clearStatus();
    // The labels start in the "server stopped" state until serverActiveChanged says otherwise.
    ui->Label8->hide();
    ui->Label37->show();
    if (firstStart)
        showFirstStartGuide();
}

void TForm1::showFirstStartGuide() {
    intake::ServerControl &control = m_app.serverControl();
    auto *guide = new FirstStartGuide(ui->TabSheet1);
    // Index 0 puts the guide above the chart on TabSheet1.
    ui->lay_TabSheet1->insertWidget(0, guide);
    // The address as it is typed, before the port field is left.
    core::Settings &s = m_app.settings();
    auto address = [guide, &s] {
        guide->setServerAddress(s.edComputerIP() + QLatin1Char(':') + s.edServerPort());
    };
    address();
    // Either field's change rebuilds the address text, formed as IP ":" port.
    s.onChange(Key::edComputerIP, guide, address);
    s.onChange(Key::edServerPort, guide, address);
    connect(&control, &intake::ServerControl::serverActiveChanged, guide,
            &FirstStartGuide::setServerActive);
    // Each link switches the window to its page: "#system" to TabSheet3, the other link to
    // TabSheet5.
    connect(guide, &FirstStartGuide::systemSettingsRequested, this,
            [this] { ui->PageControl1->setCurrentWidget(ui->TabSheet3); });
    connect(guide, &FirstStartGuide::senderSetupRequested, this,
            [this] { ui->PageControl1->setCurrentWidget(ui->TabSheet5); });
    // The first reading shows that everything is in place.
    connect(&m_app.plot(), &pipeline::PlotUpdater::signalStrengthChanged, guide, &QWidget::hide);
}

void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system; FormShow runs on shows the program asks
    // for, which includes restoring from the tray.
    if (!event->spontaneous())
        FormShow();
}

void TForm1::runHeadless() {
    // With no window shown, no showEvent ever arrives, so FormShow is called directly.
    FormShow();
}

void TForm1::FormShow() {
    // Both the wizard and the server control are told whether a window is visible, which is false
    // when headless.
    m_app.wizard().setMainWindowVisible(!m_headless);
    m_app.wizard().checkLocalAddress();
    m_app.serverControl().setMainWindowVisible(!m_headless);
    m_app.serverControl().startAutomatically(); // the first showing only, when cbAuto
}

void TForm1::closeEvent(QCloseEvent *event) {
    FormCloseQuery();
    // The close is always accepted; FormCloseQuery does the shutdown work.
    event->accept();
}

bool TForm1::FormCloseQuery() {
    // m_closed makes the shutdown run once, even if both closeEvent and another caller reach it.
    if (m_closed)
        return true;
    m_closed = true;
    // m_alarmPanel is null when setupAlarms never ran, so the set points are restored only if it
    // exists.
    if (m_alarmPanel)
        m_alarmPanel->restoreEmptySetPoints();
    // An emptied spin box is stored with its minimum value.
    for (QSpinBox *spin : findChildren<QSpinBox *>())
        if (spin->cleanText().isEmpty())
            spin->setValue(spin->minimum());
    // m_app.close() returns an error text, empty on success; the error goes to stderr when
    // headless, otherwise into a critical box.
    const QString error = m_app.close();
    if (!error.isEmpty()) {
        if (m_headless)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        else
            QMessageBox::critical(this, QStringLiteral("Kelvora"), error);
    }
    // The tray icon is hidden so it does not stay in the notification area after exit.
    m_tray->hide();
    return true;
}

void TForm1::requestClose() {
    close();
    // A hidden or headless window's close does not end the event loop through the
    // last-visible-window rule, so quit() is called explicitly.
    if (m_headless || !isVisible())
        QCoreApplication::quit();
}

void TForm1::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // Without a notification area a hidden window could never come back: minimise as usual.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayOption &&
        (m_trayAvailable ? m_trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable())) {
        // Minimising goes to the notification area: off the taskbar, icon shown.
        QTimer::singleShot(0, this, [this] {
            hide();
            m_tray->show();
        });
    }
}

void TForm1::PageControl1Change(int index) {
    const bool chartPage = index == kChartPage || index == kHighchartPage;
    // The toolbar image buttons and the Edit menu are enabled only on tab 0 or tab 1.
    ui->btnSave->setEnabled(chartPage);
    ui->btnPrint->setEnabled(chartPage);
    ui->btnCopy->setEnabled(chartPage);
    ui->Edit->setEnabled(chartPage);
    ui->Edit->menuAction()->setEnabled(chartPage);
    updateToolbarHints(index);
    if (chartPage)
        m_app.settings().set(Key::ChartTab, index);
    updateFileMenus();
    if (m_notificationPage) {
        // The notification page is told when it is entered and, through m_lastPage, when it is
        // left. m_notificationPage is null before setupAlarms runs.
        if (index == ui->PageControl1->indexOf(ui->TabSheet4))
            m_notificationPage->TabSheet4Show();
        else if (m_lastPage == ui->PageControl1->indexOf(ui->TabSheet4))
            m_notificationPage->TabSheet4Exit();
    }
    // The highchart tab learns on every switch whether it is the active page.
    m_highChartTab->setActivePage(index == kHighchartPage);
    if (index == kHighchartPage)
        m_highChartTab->TabSheet9Show();
    // On TabSheet3 the server button takes focus, and the CSV panel, the password mask and the
    // file size are refreshed.
    if (index == ui->PageControl1->indexOf(ui->TabSheet3)) {
        if (auto *server = m_serverPanel->findChild<QWidget *>(QStringLiteral("btnServer")))
            server->setFocus();
        m_csvPanel->TabSheet3Show();
        m_app.serverControl().applyServerPasswordMask();
        m_dataPanel->TabSheet3Show();
    }
    if (index == ui->PageControl1->indexOf(ui->TabSheet5))
        m_senderPage->TabSheet5Show();
    if (index == ui->PageControl1->indexOf(ui->TabSheet2)) {
        // The data file may have grown or shrunk since: the period's colour and the highchart
        // controls' state are taken afresh.
        m_highChartPanel->spHighChartDaysChange();
        // These two calls follow the comment above; the alarm panel is refreshed only once it
        // exists.
        m_highChartPanel->cbHighChartClick();
        if (m_alarmPanel)
            m_alarmPanel->TabSheet2Show();
    }
    // m_lastPage is updated last, so the leave check above compares against the previous page.
    m_lastPage = index;
}

void TForm1::updateToolbarHints(int page) {
    // The hints name the page's chart; a disabled button (a settings page) shows none.
    const bool highchart = page == kHighchartPage;
    const bool chartPage = page == kChartPage || highchart;
    const QString chartWord = highchart ? QStringLiteral("highchart") : QStringLiteral("chart");
    // On tab 1 the save hint reads "Save highchart image As...", on tab 0 "Save chart image
    // As...", and on any other tab it is empty.
    ui->btnSave->setToolTip(chartPage ? QStringLiteral("Save %1 image As...").arg(chartWord)
                                      : QString());
    ui->btnCopy->setToolTip(chartPage ? QStringLiteral("Copy %1 image to clipboard").arg(chartWord)
                                      : QString());
    ui->btnPrint->setToolTip(
        chartPage ? QStringLiteral("Print %1 image to default printer").arg(chartWord) : QString());
}

void TForm1::setTrimStatus(const QString &text) {
    // Only the text changes; any colour set by the retention status stays as it was.
    m_panels[1]->setText(text);
}

void TForm1::updateFileMenus() {
    const int page = ui->PageControl1->currentIndex();
    const bool chart = page == kChartPage;
    const bool highchart = page == kHighchartPage;
    // Chart items show on tab 0, highchart items on tab 1, and the two Print items on either of
    // them.
    ui->SaveChartAs1->setVisible(chart);
    ui->mnuCopyChart->setVisible(chart);
    ui->mnuSaveHighChart->setVisible(highchart);
    ui->mnuCopyHighChart->setVisible(highchart);
    ui->Print1->setVisible(chart || highchart);
    ui->Print2->setVisible(chart || highchart);
}

void TForm1::cbMinimizeClick() {
    // The cached flag is read by changeEvent when the window is minimised.
    m_trayOption = m_app.settings().cbMinimize();
}

void TForm1::RestoreKelvora1Click() {
    showNormal();
    raise();
    activateWindow();
    // The tray icon shows only while the window is hidden, so restoring removes it.
    m_tray->hide();
}

void TForm1::Exit1Click() {
    requestClose();
}

void TForm1::About1Click() {
    // The dialog opens 250 px right of and 150 px below the window's top-left corner, and exec()
    // blocks until it closes.
    m_about->move(geometry().topLeft() + QPoint(250, 150));
    m_about->exec();
}

void TForm1::Help2Click() {
    const QString help = m_app.paths().helpFile();
    // If the help file is missing, nothing happens.
    if (QFile::exists(help))
        QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TForm1::tmrHintTimer() {
    // The timer is stopped in its handler, so each start gives one timeout 2000 ms later, which
    // then hides the highchart panel and the copied note.
    m_tmrHint->stop();
    ui->Panel29->hide();
    m_chartPage->copiedNote()->hide();
}

void TForm1::setupImageCommands() {
    m_imageOutput =
        new chart::PageImageOutput(*m_chartPage, m_app.shared(), m_app.paths().webFolder(), this);
    // The highchart page is saved, printed and copied as it is shown in its tab.
    m_imageOutput->setHighchartPanel(m_highChartTab, ui->Panel29);
    connect(m_imageOutput, &chart::PageImageOutput::generalError, this, &TForm1::report);
    connect(m_imageOutput, &chart::PageImageOutput::copiedNoteShown, m_tmrHint,
            qOverload<>(&QTimer::start));
    connect(ui->btnSave, &QToolButton::clicked, this, &TForm1::btnSaveClick);
    connect(ui->SaveChartAs1, &QAction::triggered, this, &TForm1::SaveChartAs1Click);
    connect(ui->mnuSaveHighChart, &QAction::triggered, this, &TForm1::mnuSaveHighChartClick);
    connect(ui->btnPrint, &QToolButton::clicked, this, &TForm1::btnPrintClick);
    // Print2 and the print button print at once, while Print1 opens the print setup.
    connect(ui->Print2, &QAction::triggered, this, &TForm1::btnPrintClick);
    connect(ui->Print1, &QAction::triggered, this, &TForm1::Print2Click);
    connect(ui->btnCopy, &QToolButton::clicked, this, &TForm1::btnCopyClick);
    connect(ui->mnuCopyChart, &QAction::triggered, this, &TForm1::mnuCopyChartClick);
    connect(ui->mnuCopyHighChart, &QAction::triggered, this, &TForm1::mnuCopyHighChartClick);
    new ImageButtonHints(
        ui->btnSave, ui->btnPrint, ui->btnCopy, [this] { return activeChartPage(); }, this);
}

chart::ActivePage TForm1::activeChartPage() const {
    switch (ui->PageControl1->currentIndex()) {
    case kChartPage:
        return chart::ActivePage::Chart;
    case kHighchartPage:
        return chart::ActivePage::Highchart;
    default:
        // Tab indices other than 0 and 1 count as Other.
        return chart::ActivePage::Other;
    }
}

void TForm1::btnSaveClick() {
    // Each image command passes the active page together with an ImagePage to chart::imagePageFor;
    // the toolbar save passes None, and the menu items pass their own page.
    m_imageOutput->save(chart::imagePageFor(activeChartPage(), chart::ImagePage::None));
}

void TForm1::SaveChartAs1Click() {
    m_imageOutput->save(chart::imagePageFor(activeChartPage(), chart::ImagePage::Chart));
}

void TForm1::mnuSaveHighChartClick() {
    m_imageOutput->save(chart::imagePageFor(activeChartPage(), chart::ImagePage::Highchart));
}

void TForm1::btnPrintClick() {
    m_imageOutput->print(chart::imagePageFor(activeChartPage(), chart::ImagePage::Chart));
}

void TForm1::Print2Click() {
    m_imageOutput->printSetup(chart::imagePageFor(activeChartPage(), chart::ImagePage::Chart));
}

void TForm1::btnCopyClick() {
    m_imageOutput->copy(chart::imagePageFor(activeChartPage(), chart::ImagePage::Highchart));
    // After copying, the copied note is shown for the chart page; the note starts m_tmrHint, which
    // hides it again.
    m_imageOutput->showCopiedNote(chart::ImagePage::Chart);
}

void TForm1::mnuCopyChartClick() {
    m_imageOutput->copy(chart::imagePageFor(activeChartPage(), chart::ImagePage::Chart));
}

void TForm1::mnuCopyHighChartClick() {
    m_imageOutput->copy(chart::imagePageFor(activeChartPage(), chart::ImagePage::Highchart));
}

} // namespace kelvora::ui
