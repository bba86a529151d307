// Main window shell: pages, status bar, menus, the page-change rules and the About box.
#include "alarms/widgets/AlarmPanel.h"
#include "alarms/widgets/NotificationPage.h"
#include "alarms/widgets/PushPanel.h"
#include "app/Application.h"
#include "chart/widgets/ChartPage.h"
#include "chart/widgets/ChartWidget.h"
#include "chart/widgets/SignalGauge.h"
#include "intake/ServerControl.h"
#include "ui/FirstStartGuide.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui_TForm1.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kelvora;

namespace {
// Members are built in declaration order and each needs the one before: the Application takes its
// paths from the temporary folder, and the window takes the Application. The folder holds no
// kelvora.ini, so every test here is a first start, which the first-start guide test relies on.
// SetUp runs FormCreate, so each test body sees the window after its creation step.
struct WindowFixture : ::testing::Test {
    QTemporaryDir dir;
    core::FixedClock clock{QDateTime(QDate(2024, 6, 15), QTime(14, 30))};
    kelvora::app::Application app{core::Paths::forExecutable(dir.filePath("kelvora")), clock,
                                  QLocale(QLocale::English, QLocale::UnitedStates)};
    ui::TForm1 window{app, true};
    void SetUp() override { window.FormCreate(); }
};
} // namespace

TEST_F(WindowFixture, ShellHasItsPagesMenusAndStatusPanels) {
    EXPECT_EQ(window.windowTitle(), "Kelvora");
    // A single '&' in Qt text marks a mnemonic, so "&&" shows one literal ampersand. Captions pair
    // with the object names below by index.
    const QStringList captions = {"Chart",
                                  "Highchart",
                                  "Configure Chart && Alarms",
                                  "System Settings",
                                  "Email && Notification Settings",
                                  "Configure ESP8266"};
    const QStringList names = {"TabSheet1", "TabSheet9", "TabSheet2",
                               "TabSheet3", "TabSheet4", "TabSheet5"};
    auto *pages = window.form()->PageControl1;
    ASSERT_EQ(pages->count(), captions.size());
    for (int i = 0; i < pages->count(); ++i) {
        EXPECT_EQ(pages->tabText(i), captions[i]);
        EXPECT_EQ(pages->widget(i)->objectName(), names[i]);
    }
    QStringList menus;
    // Titles are compared without their '&' markers, so moving a mnemonic letter does not break
    // this check.
    for (QAction *a : window.menuBar()->actions())
        menus << QString(a->text()).remove('&');
    EXPECT_EQ(menus, QStringList({"File", "Edit", "Help"}));
    EXPECT_EQ(window.form()->SaveChartAs1->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(window.form()->Print1->shortcut(), QKeySequence("Ctrl+Alt+P"));
    EXPECT_EQ(window.form()->Print2->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(window.form()->mnuCopyChart->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(window.statusPanel(0)->width(), 230);
    EXPECT_EQ(window.statusPanel(1)->width(), 170);
    EXPECT_EQ(window.statusPanel(2)->width(), 250);
    EXPECT_EQ(window.trayIcon()->toolTip(), "Kelvora");
    EXPECT_FALSE(window.trayIcon()->isVisible());
    EXPECT_EQ(window.findChild<QLabel *>("Label72")->text(), "dBm");
    EXPECT_NE(window.findChild<QWidget *>("Gauge1"), nullptr);
    EXPECT_NE(window.findChild<QWidget *>("Chart1"), nullptr);
    EXPECT_NE(window.findChild<QWidget *>("btnServer"), nullptr);
    EXPECT_NE(window.findChild<QWidget *>("edMailServer"), nullptr);
}

TEST_F(WindowFixture, PageChangeEnablesImageActionsAndRemembersTheChartPage) {
    auto *pages = window.form()->PageControl1;
    // With the Highchart option on, page 1 counts as a chart page. Each step gives a page index,
    // whether the image actions are enabled there, and the stored ChartTab afterwards.
    app.settings().set(core::Key::cbHighChart, true);
    struct Step {
        int page;
        bool imageActions;
        int chartTab;
    };
    // ChartTab changes only on the two chart pages: page 3 leaves 0, page 1 stores 1, page 4 keeps
    // that 1 while disabling the actions, and page 0 stores 0 again.
    for (const Step &s :
         {Step{3, false, 0}, Step{1, true, 1}, Step{4, false, 1}, Step{0, true, 0}}) {
        pages->setCurrentIndex(s.page);
        EXPECT_EQ(window.form()->btnSave->isEnabled(), s.imageActions) << s.page;
        EXPECT_EQ(window.form()->btnPrint->isEnabled(), s.imageActions) << s.page;
        EXPECT_EQ(window.form()->btnCopy->isEnabled(), s.imageActions) << s.page;
        EXPECT_EQ(window.form()->Edit->isEnabled(), s.imageActions) << s.page;
        EXPECT_EQ(app.settings().ChartTab(), s.chartTab) << s.page;
    }
    pages->setCurrentIndex(1);
    EXPECT_TRUE(window.form()->mnuSaveHighChart->isVisible());
    EXPECT_FALSE(window.form()->SaveChartAs1->isVisible()) << "one Ctrl+S item per page";
    // With the Highchart option on, the third caption is plural; with the option off by default it
    // reads "Configure Chart && Alarms".
    EXPECT_EQ(pages->tabText(2), "Configure Charts && Alarms");
}

TEST_F(WindowFixture, InvalidLocalAddressIsFlaggedOnShow) {
    // An address with three of its four parts. The check runs when the window is shown, here
    // through runHeadless, and besides the warning it leaves btnSend disabled.
    app.settings().set(core::Key::edComputerIP, QStringLiteral("192.168.1"));
    window.runHeadless();
    auto *status = window.findChild<QLabel *>(QStringLiteral("Label6"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Local IP address is not valid!");
    EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("btnSend"))->isEnabled());
}

TEST_F(WindowFixture, ConfigureEsp8266PageDrivesTheToolbarNoticeAndStatusPanel) {
    EXPECT_EQ(window.statusPanel(3)->text(),
              "  ESP2866 on " + app.settings().ComPort() + ", 115200 Baud");
    auto *pages = window.form()->PageControl1;
    pages->setCurrentWidget(window.form()->TabSheet5);
    auto *wifi = window.findChild<QPushButton *>(QStringLiteral("btnWifiUpdate"));
    ASSERT_NE(wifi, nullptr);
    EXPECT_TRUE(window.form()->TabSheet5->isAncestorOf(wifi));
    EXPECT_FALSE(wifi->isEnabled()); // the server is stopped
    // Marking the server active enables the button; a click on a disabled QPushButton does
    // nothing, and UpdatePending would stay false.
    app.wizard().setServerActive(true);
    wifi->click();
    EXPECT_TRUE(app.shared().UpdatePending);
    EXPECT_FALSE(window.form()->Label92->isHidden());
    EXPECT_EQ(window.form()->Label92->text(), "WiFi Update Pending");
    // Once the poll is answered, Label92 hides again and takes back its design text, so the
    // pending text shows only while an update waits.
    app.wizard().updatePollAnswered();
    EXPECT_TRUE(window.form()->Label92->isHidden());
    EXPECT_EQ(window.form()->Label92->text(), "UPDATE PENDING");
}

// Built on its own, without the fixture, to check the bare box: fixed size, name and version among
// its labels, and an OK button.
TEST(AboutBox, CaptionVersionAndButton) {
    ui::TForm2 about;
    EXPECT_EQ(about.windowTitle(), "Kelvora - About");
    EXPECT_EQ(about.size(), QSize(427, 160));
    QStringList texts;
    for (QLabel *l : about.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Kelvora"));
    EXPECT_TRUE(texts.contains("v1.2b"));
    EXPECT_EQ(about.findChild<QPushButton *>("Button1")->text(), "OK");
}

TEST_F(WindowFixture, AboutBoxNamesTheFoldersInUse) {
    auto *about = window.findChild<ui::TForm2 *>();
    ASSERT_NE(about, nullptr);
    const QLabel *folders = about->findChild<QLabel *>("lblFolders");
    ASSERT_NE(folders, nullptr);
    EXPECT_TRUE(folders->text().contains("portable folder " + app.paths().folder))
        << folders->text().toStdString();
    // The box has a fixed size, so the folder label must lie wholly inside its rectangle. Setting
    // KELVORA_ABOUT_SHOT to a file path saves a picture of the box there.
    EXPECT_TRUE(about->rect().contains(folders->geometry())) << "fits the fixed box";
    if (qEnvironmentVariableIsSet("KELVORA_ABOUT_SHOT"))
        about->grab().save(qEnvironmentVariable("KELVORA_ABOUT_SHOT"));
}

TEST_F(WindowFixture, MinimisingGoesToTheTrayOnlyWithTheTrayOption) {
    // A stub reports a tray, so the result does not depend on the desktop running the test.
    // Without cbMinimize the window stays visible; with it the window is hidden later, so qWaitFor
    // polls for up to five seconds. Restoring from the tray menu shows the window and hides the
    // icon.
    window.setTrayAvailable([] { return true; });
    window.show();
    window.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible()) << "without the option the window minimises as usual";

    window.showNormal();
    app.settings().set(core::Key::cbMinimize, true);
    window.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_TRUE(window.trayIcon()->isVisible());

    window.form()->RestoreKelvora1->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.trayIcon()->isVisible());
}

namespace {
// Moves the mouse over a widget as the user would (tracking on, no button held).
void hover(QWidget *w) {
    // Local point (2, 2) with its matching global point; sendEvent delivers it at once, so the
    // status bar can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}
} // namespace

TEST_F(WindowFixture, MenusAndToolbarFitEachPage) {
    auto *f = window.form();
    app.settings().set(core::Key::cbHighChart, true);
    struct Row {
        int page;
        bool chartItems, highchartItems, printItems;
        QString copyHint; // empty: the disabled button shows no hint
    };
    // Each row gives a page, which File menu items are visible there, whether printing and the
    // Edit menu apply, and the copy hint; an empty hint also means the print button has none.
    const Row rows[] = {
        {2, false, false, false, ""},
        {0, true, false, true, "Copy chart image to clipboard"},
        {1, false, true, true, "Copy highchart image to clipboard"},
        {3, false, false, false, ""},
        {4, false, false, false, ""},
        {5, false, false, false, ""},
    };
    // Until the first page change the buttons keep their design hints.
    EXPECT_EQ(f->btnCopy->toolTip(), "Copy chart image");
    for (const Row &r : rows) {
        f->PageControl1->setCurrentIndex(r.page);
        // Emitted by hand, as opening the File menu would, so anything the menu updates before it
        // shows has run before the checks.
        emit f->F1->aboutToShow();
        EXPECT_EQ(f->SaveChartAs1->isVisible(), r.chartItems) << r.page;
        EXPECT_EQ(f->mnuCopyChart->isVisible(), r.chartItems) << r.page;
        EXPECT_EQ(f->mnuSaveHighChart->isVisible(), r.highchartItems) << r.page;
        EXPECT_EQ(f->mnuCopyHighChart->isVisible(), r.highchartItems) << r.page;
        EXPECT_EQ(f->Print1->isVisible(), r.printItems) << "Print Setup... on page " << r.page;
        EXPECT_EQ(f->Print2->isVisible(), r.printItems) << "Print on page " << r.page;
        EXPECT_EQ(f->Edit->isEnabled(), r.printItems) << r.page;
        EXPECT_EQ(f->btnCopy->toolTip(), r.copyHint) << r.page;
        EXPECT_EQ(f->btnPrint->toolTip().isEmpty(), r.copyHint.isEmpty()) << r.page;
    }
    f->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(f->btnSave->toolTip(), "Save highchart image As...");
    EXPECT_EQ(f->btnPrint->toolTip(), "Print highchart image to default printer");
    f->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(f->btnSave->toolTip(), "Save chart image As...");
}

// For each top menu, the letter after the first '&' of every item is collected lower-cased; a
// letter seen twice in one menu fails, while the same letter in two menus is allowed. Separators
// carry no text and are skipped.
TEST_F(WindowFixture, EveryMenuItemHasItsOwnAltKey) {
    EXPECT_EQ(window.form()->Print1->text().remove('&'), "Print Setup...");
    EXPECT_EQ(window.form()->Print2->text().remove('&'), "Print");
    for (QAction *top : window.menuBar()->actions()) {
        ASSERT_TRUE(top->text().contains('&')) << top->text().toStdString();
        QSet<QChar> keys;
        for (QAction *item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            const QString t = item->text();
            const qsizetype amp = t.indexOf('&');
            ASSERT_GE(amp, 0) << t.toStdString();
            EXPECT_FALSE(keys.contains(t[amp + 1].toLower())) << t.toStdString();
            keys.insert(t[amp + 1].toLower());
        }
    }
}

TEST_F(WindowFixture, SetPointLinesFollowTheirBoxesAndKeepTheirPoints) {
    auto *f = window.form();
    auto &reading = app.shared().reading;
    // The reading is plotted three times, so every set-point line has points before its box is
    // toggled.
    reading.LeftText = "21.5";
    reading.LeftValue = 21.5f;
    reading.RightText = "3.9";
    reading.RightValue = 3.9f;
    reading.RssiText = "-60";
    for (int i = 0; i < 3; ++i)
        app.plot().PlotAndSave();
    window.chart()->refresh();
    struct Row {
        const char *box;
        chart::SeriesId line;
    };
    for (const Row &r :
         {Row{"cbHigh", chart::SeriesId::HighSetPoint}, Row{"cbLow", chart::SeriesId::LowSetPoint},
          Row{"cbBattLow", chart::SeriesId::BatterySetPoint}}) {
        auto *box = f->GroupBox3->findChild<QCheckBox *>(r.box);
        ASSERT_NE(box, nullptr) << r.box;
        QCPGraph *line = window.chart()->graph(r.line);
        const int points = line->data()->size();
        EXPECT_GT(points, 0) << r.box;
        // click() runs only when the box differs from the wanted state, so the steps reach on,
        // off, on from any start, each through the user's path. The line's visibility follows the
        // box while its point count stays the same.
        for (bool on : {true, false, true}) {
            if (box->isChecked() != on)
                box->click();
            EXPECT_EQ(line->visible(), on) << r.box;
            EXPECT_EQ(line->data()->size(), points) << r.box << ": only the line is hidden";
        }
    }
}

TEST_F(WindowFixture, AlarmPanelSitsInItsGroupAndLeadsToTheNotificationPage) {
    auto *f = window.form();
    auto *panel = f->GroupBox3->findChild<alarms::AlarmPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(f->GroupBox3->title(), "Chart Alarm Settings");
    // The alarm panel's Button1 switches the page control to TabSheet4.
    panel->findChild<QPushButton *>("Button1")->click();
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TabSheet4);

    // Showing the alarm page applies the percentage rule.
    app.settings().set(core::Key::edLow, QStringLiteral("-2.0"));
    // With the negative low limit stored, rbPercent, set true just before, reads false once
    // TabSheet2 is shown.
    app.settings().set(core::Key::rbPercent, true);
    f->PageControl1->setCurrentWidget(f->TabSheet2);
    EXPECT_FALSE(app.settings().rbPercent());
}

TEST_F(WindowFixture, ToolbarSignalAndStartTexts) {
    auto *view = window.findChild<chart::SignalStrengthView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->gauge()->size(), QSize(8, 30));
    EXPECT_EQ(view->caption()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(view->caption()->font().family(), "Courier New");
    // The -60 reading sets the colour that showSignalLost must keep while it moves the bar to
    // -100.
    view->showStrength(chart::SignalStrength::fromRssiText("-60"));
    const QColor green = view->gauge()->colour();
    view->showSignalLost();
    EXPECT_EQ(view->gauge()->position(), -100);
    EXPECT_EQ(view->gauge()->colour(), green) << "only the bar moves";
    EXPECT_EQ(view->caption()->text(), "-100 dBm");

    EXPECT_EQ(window.findChild<chart::ChartPage *>()->dayLabel()->text(), "day");
    // findChildren searches all descendants, so one match means no two widgets in the window share
    // this name.
    EXPECT_EQ(window.findChildren<QLabel *>("Label104").size(), 1) << "one widget per name";
    EXPECT_NE(window.findChild<QLabel *>("lblRecordingStatus"), nullptr);
}

TEST_F(WindowFixture, PushLinksShowTheirAddressInTheStatusBar) {
    auto *page = window.form()->TabSheet4;
    auto *panel2 = window.statusPanel(2);
    window.form()->PageControl1->setCurrentWidget(page);
    window.show(); // mouse moves reach shown widgets only
    // Each hover replaces the third panel's text: Label71 shows the stored push URL, Image12 a
    // fixed caption, and Label74 clears it.
    hover(page->findChild<QLabel *>("Label71"));
    EXPECT_EQ(panel2->text(), app.settings().PushUrl());
    hover(page->findChild<QLabel *>("Image12"));
    EXPECT_EQ(panel2->text(), "play.google.com: Pushsafer");
    hover(page->findChild<QLabel *>("Label74"));
    EXPECT_TRUE(panel2->text().isEmpty());

    QList<QUrl> opened;
    // The URL opener is replaced by a recorder, so the clicks open nothing and the addresses are
    // kept in click order.
    window.notificationPage()->pushPanel()->setOpenUrl([&](const QUrl &u) { opened << u; });
    for (const char *name : {"Image2", "Image14"})
        QTest::mouseClick(page->findChild<QLabel *>(name), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].host(), "www.pushsafer.com") << "the logo opens the web site";
    EXPECT_EQ(opened[1].host(), "apps.microsoft.com");

    auto *note = page->findChild<QWidget *>("Panel31");
    auto *noteText = page->findChild<QLabel *>("Label85");
    // Image15 shows the Panel31 note and Label73 hides it. The note text is chosen at hover time:
    // without NotePass it asks to create an unhide password, after NotePass is set it asks to
    // change it.
    hover(page->findChild<QLabel *>("Image15"));
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(noteText->text(),
              "Right-click the 'Show key' checkbox to create an unhide password.");
    hover(page->findChild<QLabel *>("Label73"));
    EXPECT_TRUE(note->isHidden());
    app.settings().set(core::Key::NotePass, QStringLiteral("secret"));
    hover(page->findChild<QLabel *>("Image15"));
    EXPECT_EQ(noteText->text(),
              "Right-click the 'Show key' checkbox to change the unhide password.");
}

TEST_F(WindowFixture, FirstStartSaysWhatToDoNextUntilTheFirstReading) {
    auto *guide = window.findChild<ui::FirstStartGuide *>();
    ASSERT_NE(guide, nullptr) << "no Settings file: a first start";
    EXPECT_FALSE(guide->isHidden());
    EXPECT_TRUE(guide->text().contains("Start Server"));
    EXPECT_TRUE(guide->text().contains(app.serverControl().ServerAddress()));
    EXPECT_TRUE(guide->text().contains("Configure ESP8266"));
    app.settings().set(core::Key::edServerPort, QStringLiteral("8080"));
    EXPECT_TRUE(guide->text().contains("127.0.0.1:8080"));
    app.plot().PlotAndSave();
    EXPECT_TRUE(guide->isHidden());
}

TEST(MainWindowStart, NoGuideOnceTheSettingsExist) {
    QTemporaryDir dir;
    // A Settings file written before the Application is built makes this a later start, so no
    // guide is created; ChartDays=3 turns the day label plural.
    QFile ini(dir.filePath("kelvora.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Chart]\nChartDays=3\n");
    ini.close();
    core::FixedClock clock{QDateTime(QDate(2024, 6, 15), QTime(14, 30))};
    kelvora::app::Application app{core::Paths::forExecutable(dir.filePath("kelvora")), clock,
                                  QLocale(QLocale::English, QLocale::UnitedStates)};
    ui::TForm1 window{app, true};
    window.FormCreate();
    EXPECT_EQ(window.findChild<ui::FirstStartGuide *>(), nullptr);
    EXPECT_EQ(window.findChild<chart::ChartPage *>()->dayLabel()->text(), "days");
}

TEST_F(WindowFixture, WithoutANotificationAreaMinimisingKeepsTheWindowReachable) {
    // No notification area while cbMinimize is on. Two rounds of processEvents give a queued hide,
    // and anything it queues in turn, the chance to run; the window must stay visible and
    // minimised, with no tray icon.
    window.setTrayAvailable([] { return false; });
    app.settings().set(core::Key::cbMinimize, true);
    window.show();
    window.showMinimized();
    // The tray path hides the window from a queued call: let it run if it was queued.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible()) << "hidden with no tray to bring it back";
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(window.trayIcon()->isVisible());
}
