// Main window shell: pages, status bar, menus, the page-change rules and the About box.
#include "app/Application.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui_TForm1.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kelvora;

namespace {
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
    for (QAction *a : window.menuBar()->actions())
        menus << a->text();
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
    app.settings().set(core::Key::cbHighChart, true);
    struct Step {
        int page;
        bool imageActions;
        int chartTab;
    };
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
    EXPECT_EQ(pages->tabText(2), "Configure Charts && Alarms");
}

TEST_F(WindowFixture, InvalidLocalAddressIsFlaggedOnShow) {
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
    app.wizard().setServerActive(true);
    wifi->click();
    EXPECT_TRUE(app.shared().UpdatePending);
    EXPECT_FALSE(window.form()->Label92->isHidden());
    EXPECT_EQ(window.form()->Label92->text(), "WiFi Update Pending");
    app.wizard().updatePollAnswered();
    EXPECT_TRUE(window.form()->Label92->isHidden());
    EXPECT_EQ(window.form()->Label92->text(), "UPDATE PENDING");
}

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

TEST_F(WindowFixture, MinimisingGoesToTheTrayOnlyWithTheTrayOption) {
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
