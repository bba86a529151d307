// The HighChart settings group and the Highchart tab with its embedded browser.
#include "HighChartRig.h"

#include "app/Application.h"
#include "core/EmbeddedFiles.h"
#include "core/Paths.h"
#include "highchart/PageWorker.h"
#include "highchart/widgets/HighChartPanel.h"
#include "highchart/widgets/HighChartTab.h"
#include "ui/TForm1.h"
#include "ui_HighChartPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::highchart;
using core::Key;
using test::HighChartRig;
using test::stampOf;

namespace {

// Sets up a panel over a fresh rig with the HighChart option on. Its dialogs are replaced by
// lambdas that store each text in informed or asked and answer the question with answer, so no
// modal box ever opens.
struct PanelRig {
    PanelRig() : panel(rig.settings, rig.generator) {
        rig.settings.set(Key::cbHighChart, true);
        panel.setDialogs({[this](QWidget *, const QString &text) { informed << text; },
                          [this](QWidget *, const QString &text) {
                              asked << text;
                              return answer;
                          }});
    }
    Ui::HighChartPanel *ui() { return panel.form(); }
    HighChartRig rig;
    // Declared after rig, because the constructor hands the panel rig's settings and generator,
    // and these must already exist.
    HighChartPanel panel;
    QStringList informed;
    QStringList asked;
    bool answer = false;
};

// The panel marks an out-of-range period through its style sheet; any sheet that mentions red
// counts as marked.
bool periodIsRed(QSpinBox *spin) {
    return spin->styleSheet().contains("red");
}

// Runs `script` in the browser and returns its result as text.
QString evaluate(QWebEngineView *view, const QString &script) {
    // This placeholder is returned when no answer comes within the 20 s wait, a case that also
    // fails the expectation below.
    QString result = QStringLiteral("<no answer>");
    bool done = false;
    // runJavaScript answers asynchronously: the callback sets result and done, and qWaitFor keeps
    // the event loop running until done is set or 20 s pass.
    view->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v.toString();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000)) << script.toStdString();
    return result;
}

} // namespace

TEST(HighChartPanel, OptionEnablesTheGroup) {
    PanelRig p;
    // These are all the widgets the option switches on and off; cbHighChart itself stays enabled
    // in both states.
    const QList<QWidget *> dependants = {
        p.ui()->Label62,     p.ui()->spHighChartDays, p.ui()->Label63,
        p.ui()->Label64,     p.ui()->edHighChartName, p.ui()->Label66,
        p.ui()->btnTemplate, p.ui()->Label95,         p.ui()->cbTickInterval};
    // Toggling twice checks each direction after the opposite state, and it changes Settings
    // directly, so the widgets must follow the settings and not only clicks.
    for (bool on : {true, false, true, false}) {
        p.rig.settings.set(Key::cbHighChart, on);
        EXPECT_EQ(p.ui()->cbHighChart->isChecked(), on);
        EXPECT_TRUE(p.ui()->cbHighChart->isEnabled());
        for (QWidget *w : dependants)
            EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
    }
    // The user's click reaches the Settings.
    p.ui()->cbHighChart->click();
    // The loop left the option off, so a single click must turn it on in Settings.
    EXPECT_TRUE(p.rig.settings.cbHighChart());
}

TEST(HighChartPanel, PeriodColourAndWord) {
    PanelRig p;
    QSpinBox *spin = p.ui()->spHighChartDays;
    // With 3 days available, periods above 3 are red: 7 and 4 are red, while 3, 1 and 2 are not.
    // Label63 reads day only for a period of 1.
    p.panel.showDaysAvailable(3, QStringLiteral("(Data available for 3 days)"));
    EXPECT_EQ(p.ui()->Label66->text(), "(Data available for 3 days)");
    struct Case {
        int period;
        bool red;
        const char *word;
    } cases[] = {{7, true, "days"},
                 {3, false, "days"},
                 {1, false, "day"},
                 {4, true, "days"},
                 {2, false, "days"}};
    for (const Case &c : cases) {
        p.rig.settings.set(Key::spHighChartDays, c.period);
        EXPECT_EQ(spin->value(), c.period);
        EXPECT_EQ(periodIsRed(spin), c.red) << c.period;
        EXPECT_EQ(p.ui()->Label63->text(), c.word) << c.period;
    }
    // New data recolours the period.
    p.rig.settings.set(Key::spHighChartDays, 4);
    // A period of 4 with 5 days available lies within the data, so the red marking is removed.
    p.panel.showDaysAvailable(5, QStringLiteral("(Data available for 5 days)"));
    EXPECT_FALSE(periodIsRed(spin));
    // Leaving the box empty puts its minimum back.
    spin->findChild<QLineEdit *>()->clear();
    // The cleared edit comes back as 1, and that value is written to Settings as well, so an empty
    // box never leaves an empty setting.
    Q_EMIT spin->editingFinished();
    EXPECT_EQ(spin->value(), 1);
    EXPECT_EQ(p.rig.settings.spHighChartDays(), 1);
}

TEST(HighChartPanel, PageNameOfTheTemplateIsRefused) {
    PanelRig p;
    // Counts settingsPageWanted, which the refused name must emit exactly once.
    QSignalSpy settingsPage(&p.panel, &HighChartPanel::settingsPageWanted);
    QLineEdit *name = p.ui()->edHighChartName;
    name->clear();
    QTest::keyClicks(name, "HighChart-Template.htm");
    // Typing alone already stores the text; the check against the template name runs only when
    // editing finishes.
    EXPECT_EQ(p.rig.settings.edHighChartName(), "HighChart-Template.htm");
    Q_EMIT name->editingFinished();
    // A refusal shows one message, empties both the field and the setting, and asks for the
    // settings page.
    EXPECT_EQ(p.informed,
              QStringList{"Highchart filename cannot be the same as the Highchart template name."});
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(p.rig.settings.edHighChartName().isEmpty());
    EXPECT_EQ(settingsPage.size(), 1);

    name->clear();
    QTest::keyClicks(name, "mychart.htm");
    Q_EMIT name->editingFinished();
    // An accepted name adds no new message to informed.
    EXPECT_EQ(p.informed.size(), 1);
    EXPECT_EQ(p.rig.settings.edHighChartName(), "mychart.htm");
}

TEST(HighChartPanel, TickIntervalOnLeaving) {
    PanelRig p;
    QComboBox *tick = p.ui()->cbTickInterval;
    struct Case {
        const char *typed;
        const char *kept;
    } cases[] = {{"0", "Auto"},    {"0.0", "Auto"},  {"", "Auto"},
                 {"0.25", "0.25"}, {"auto", "auto"}, {"2.0", "2.0"}};
    for (const Case &c : cases) {
        tick->lineEdit()->clear();
        QTest::keyClicks(tick->lineEdit(), c.typed);
        Q_EMIT tick->lineEdit()->editingFinished();
        EXPECT_EQ(p.rig.settings.cbTickInterval(), c.kept) << c.typed;
        EXPECT_EQ(tick->currentText(), c.kept) << c.typed;
    }
}

TEST(HighChartPanel, TemplateButtonAsksBeforeOverwriting) {
    PanelRig p;
    const QString path = p.rig.generator.templatePath();
    // The rig's Web folder starts without a template, so the first click writes the built-in one
    // without asking; that template carries the %%LEFTDATA%% placeholder.
    p.ui()->btnTemplate->click();
    EXPECT_TRUE(p.asked.isEmpty()) << "nothing to overwrite yet";
    const QByteArray builtIn = test::readAll(path);
    EXPECT_TRUE(builtIn.contains("%%LEFTDATA%%"));

    ASSERT_TRUE(test::writeAll(path, "mine"));
    p.answer = false; // Cancel
    p.ui()->btnTemplate->click();
    ASSERT_EQ(p.asked.size(), 1);
    EXPECT_EQ(p.asked[0], "A 'highchart-template.htm' file already exists in the \\Web folder.\n"
                          "Do you want to overwrite it?");
    // Cancel leaves the user's file in place, while Yes rewrites it byte for byte with the
    // built-in template.
    EXPECT_EQ(test::readAll(path), "mine");
    p.answer = true; // Yes
    p.ui()->btnTemplate->click();
    EXPECT_EQ(test::readAll(path), builtIn);
}

TEST(HighChartTab, ShowsTheNoDataTextAndThenTheDrawnPage) {
    HighChartRig rig;
    // Lays out the program's embedded files under the rig's folder, using Paths for an executable
    // there, before the browser loads any page.
    core::writeEmbeddedFiles(core::Paths::inFolder(rig.dir.path(), rig.dir.filePath("kelvora")));
    PageWorker worker(rig.generator);
    // The tab takes both the generator and the worker, so requests made to the worker later in the
    // test reach this tab.
    HighChartTab tab(rig.generator, worker);
    // A sized, visible tab lets the embedded browser load the page and run its scripts for the
    // checks below.
    tab.resize(1100, 520);
    tab.show();
    QSignalSpy shown(&tab, &HighChartTab::pageShown);

    // No data file: the text instead of a page.
    tab.setActivePage(true);
    // No data.txt has been written yet, so pageShown carries an empty path and the browser shows a
    // text instead of a chart.
    tab.TabSheet9Show();
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_TRUE(shown[0][0].toString().isEmpty());
    // The text is polled because the browser may still be loading when pageShown arrives; the
    // script falls back to an empty string while document.body is missing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(tab.browser(), "document.body ? document.body.innerText : ''")
                .contains("Unable to locate any data to display.");
        },
        20000));
    EXPECT_EQ(tab.browser()->objectName(), "WebBrowser1");

    // Data arrives: showing the tab draws the chart with both series.
    const qint64 now = stampOf(2016, 5, 5, 15, 0);
    // Writes 72 records 300 s apart, the last one 5 minutes before the clock's now, so all of them
    // fall within the one-day period the rig sets.
    ASSERT_TRUE(test::writeAll(rig.dataFile(), HighChartRig::records(now - 6 * 3600, 300, 72)));
    QSignalSpy loaded(tab.browser(), &QWebEngineView::loadFinished);
    tab.TabSheet9Show();
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(loaded[0][0].toBool());
    // Series and axes flagged isInternal are left out, so only the two data series are listed,
    // each joined to its count of x values.
    const QString counts =
        QStringLiteral("Highcharts.charts[0].series.filter(s => !s.options.isInternal)"
                       ".map(s => s.name + '=' + s.getColumn('x').length).join('|')");
    EXPECT_EQ(evaluate(tab.browser(), counts), "Temperature (\u00b0c)=72|Battery Volts=72");
    // The left axis on the left, the right one on the right; the two free labels drawn.
    EXPECT_EQ(evaluate(tab.browser(), "Highcharts.charts[0].yAxis.filter(a => "
                                      "!a.options.isInternal).map(a => a.opposite).join('|')"),
              "false|true");
    // With these records the time label has no value and the RSSI label shows ?.
    EXPECT_EQ(evaluate(tab.browser(), "Array.from(document.querySelectorAll('.kelvora-label'))"
                                      ".map(e => e.textContent).join('|')"),
              "(Time:  ms)|(RSSI: ? dBm)");

    // While the tab is the active page a reading's run reopens the page.
    ASSERT_TRUE(test::writeAll(rig.dataFile(), HighChartRig::record(now - 60), true));
    loaded.clear();
    // One record was appended at now - 60, so the reopened page must count 73 points in each
    // series.
    worker.request(PageWorker::AfterReading);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(evaluate(tab.browser(), counts), "Temperature (\u00b0c)=73|Battery Volts=73");

    // Not the active page: nothing is reopened.
    tab.setActivePage(false);
    // While the tab is inactive the request still runs on the worker. waitIdle followed by
    // processEvents lets any queued signal arrive before the test checks that none did.
    shown.clear();
    worker.request(PageWorker::AfterReading);
    worker.waitIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty());
}

TEST(HighChartInWindow, GroupTabCaptionsAndAPageOnShowingTheTab) {
    QTemporaryDir dir;
    // A fixed clock makes the generated page's dates depend only on the records written below.
    core::FixedClock clock{QDateTime(QDate(2016, 5, 5), QTime(15, 0))};
    app::Application app{core::Paths::forExecutable(dir.filePath("kelvora")), clock,
                         QLocale(QLocale::English, QLocale::UnitedStates)};
    ui::TForm1 window{app, true};
    window.FormCreate();
    QTabWidget *pages = window.findChild<QTabWidget *>("PageControl1");
    ASSERT_NE(pages, nullptr);
    auto *group = window.findChild<QWidget *>("GroupBox7");
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->findChild<QWidget *>("cbHighChart"), nullptr);
    // Label66 must appear exactly once in the whole window, even though the panel is placed inside
    // GroupBox7.
    EXPECT_EQ(window.findChildren<QLabel *>("Label66").size(), 1);

    // Turning the option off hides tab 1 and makes the captions singular; turning it on shows the
    // tab and makes them plural. In a tab text && shows one ampersand, because Qt reads a single &
    // as a mnemonic marker.
    app.settings().set(Key::cbHighChart, false);
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_EQ(pages->tabText(2), "Configure Chart && Alarms");
    EXPECT_FALSE(group->findChild<QWidget *>("edHighChartName")->isEnabled());
    auto *grid = window.findChild<QAbstractButton *>("cbVGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->text(), "Show vertical grid lines on chart");
    app.settings().set(Key::cbHighChart, true);
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_EQ(pages->tabText(2), "Configure Charts && Alarms");
    EXPECT_EQ(grid->text(), "Show vertical grid lines on charts");
    EXPECT_TRUE(group->findChild<QWidget *>("edHighChartName")->isEnabled());

    // The restore's DaysAvailable reaches Label66; showing the tab makes the page.
    const QString data = app.recorder().DataFilePath();
    // Writes 72 hourly records starting at 15:00 three days before the clock's day, so the last
    // one falls at 14:00 on that day; the page prints that stamp in Date.UTC with JavaScript's
    // zero-based month.
    ASSERT_TRUE(test::writeAll(data, HighChartRig::records(stampOf(2016, 5, 2, 15, 0), 3600, 72)));
    // restoreChart reads the data file, and the number of days it covers reaches Label66 through
    // the panel.
    app.restoreChart();
    EXPECT_EQ(window.findChild<QLabel *>("Label66")->text(), "(Data available for 2 days)");
    // Selecting tab 1 asks the worker for a page, and waitIdle returns once the page has been
    // written.
    pages->setCurrentIndex(1);
    app.pageWorker().waitIdle();
    EXPECT_TRUE(
        test::readAll(app.pageGenerator().pagePath()).contains("Date.UTC(2016,4,05,14,00)"));

    // A page name of the template's sends the user to the settings page.
    pages->setCurrentIndex(0);
    auto *name = group->findChild<QLineEdit *>("edHighChartName");
    auto *panel = window.findChild<HighChartPanel *>();
    ASSERT_NE(panel, nullptr);
    // The dialogs are silenced so the refusal's message cannot block. The lower-case template name
    // is refused here just as the mixed-case one was in the panel test.
    panel->setDialogs(
        {[](QWidget *, const QString &) {}, [](QWidget *, const QString &) { return false; }});
    name->setText("highchart-template.htm");
    Q_EMIT name->editingFinished();
    // The refusal switches PageControl1 to tab 2, the Configure page, where the name is set.
    EXPECT_EQ(pages->currentIndex(), 2);
}
