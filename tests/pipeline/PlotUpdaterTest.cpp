// PlotAndSave: the order of its steps, what a bad set-point text stops, the signal gauge and the
// call into the alarm engine.
#include "pipeline/PipelineRig.h"
#include "store/RecordFormat.h"

#include <QFile>
#include <QSignalSpy>

#include <thread>

#include "support/FileLines.h"

#include <gtest/gtest.h>

using namespace kelvora;
using chart::SeriesId;
using core::Key;

namespace {
// Alarm evaluator that counts its calls and, at each call, records how many temperature points the
// chart already holds. model must be set before any reading arrives, because evaluateAlarms
// dereferences it.
struct CountingAlarms : core::AlarmEvaluator {
    int calls = 0;
    chart::ChartModel *model = nullptr;
    qint64 seriesAtCall = -1;
    void evaluateAlarms() override {
        ++calls;
        seriesAtCall = model->count(SeriesId::Temperature);
    }
};

} // namespace

TEST(PlotAndSave, AddsOnePointPerSeriesRecordsAndEvaluatesAlarms) {
    test::PipelineRig rig;
    CountingAlarms alarms;
    alarms.model = &rig.model;
    rig.plot.setAlarmEvaluator(&alarms);
    // The clock is set to 13:05, but the point label expected below reads "\r13:00 ", so the label
    // does not show the clock's exact minute.
    rig.clock.set(QDateTime(QDate(2024, 6, 15), QTime(13, 5)));
    rig.reading("21.5", "3.92");

    // A single reading gives each of the five series exactly one point.
    for (SeriesId id : {SeriesId::Temperature, SeriesId::Battery, SeriesId::LowSetPoint,
                        SeriesId::HighSetPoint, SeriesId::BatterySetPoint})
        EXPECT_EQ(rig.model.count(id), 1);
    EXPECT_FLOAT_EQ(rig.model.value(SeriesId::Temperature, 0), 21.5f);
    EXPECT_FLOAT_EQ(rig.model.value(SeriesId::Battery, 0), 3.92f);
    // The test never sets these three set-point values, so they come from the settings the rig
    // starts with.
    EXPECT_DOUBLE_EQ(rig.model.value(SeriesId::LowSetPoint, 0), 3.5);
    EXPECT_DOUBLE_EQ(rig.model.value(SeriesId::HighSetPoint, 0), 20.0);
    EXPECT_DOUBLE_EQ(rig.model.value(SeriesId::BatterySetPoint, 0), 3.0);
    EXPECT_EQ(rig.model.pointLabel(0), "\r13:00 ");
    EXPECT_EQ(alarms.calls, 1);
    // seriesAtCall is 1 and not 0, which shows the evaluator ran only after the temperature point
    // had been added.
    EXPECT_EQ(alarms.seriesAtCall, 1) << "alarms run after the points are in";
    const auto lines = fileLines(rig.dataFile());
    ASSERT_EQ(lines.size(), 1);
    // The record line holds a seconds count from the rig clock, then temperature, battery, high
    // set point, low set point and battery set point, each separated by 0x01 and ended by a
    // carriage return. The battery set point is written with two decimals. The literal is cut into
    // pieces because a hex escape such as "\x0121" would take in the digits after it.
    EXPECT_EQ(lines[0], QByteArray("1718456700\x01"
                                   "21.5\x01"
                                   "3.92\x01"
                                   "20.0\x01"
                                   "3.5\x01"
                                   "3.00\r"));
}

TEST(PlotAndSave, ABadSetPointEndsTheUpdateWhereItIsRead) {
    struct Case {
        Key key;
        qint64 series5, series4, series3, series1;
    };
    // The series are filled in the order battery set point, high, low, then temperature. A bad
    // text in one key leaves a point only in the series filled before it. For example, a bad edLow
    // leaves one point in the battery set point and high series, and none in low or temperature.
    const Case cases[] = {
        {Key::edBattVolts, 0, 0, 0, 0}, {Key::edHigh, 1, 0, 0, 0}, {Key::edLow, 1, 1, 0, 0}};
    for (const Case &c : cases) {
        test::PipelineRig rig;
        CountingAlarms alarms;
        alarms.model = &rig.model;
        rig.plot.setAlarmEvaluator(&alarms);
        rig.settings.set(c.key, "abc");
        try {
            // The reading must throw, and the message quotes the bad text as given.
            rig.reading("21.5", "3.92");
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
        }
        EXPECT_EQ(rig.model.count(SeriesId::BatterySetPoint), c.series5);
        EXPECT_EQ(rig.model.count(SeriesId::HighSetPoint), c.series4);
        EXPECT_EQ(rig.model.count(SeriesId::LowSetPoint), c.series3);
        EXPECT_EQ(rig.model.count(SeriesId::Temperature), c.series1);
        // Once the exception is thrown, nothing reaches the data file or the alarm evaluator.
        EXPECT_FALSE(QFile::exists(rig.dataFile())) << "nothing recorded";
        EXPECT_EQ(alarms.calls, 0);
    }
}

TEST(PlotAndSave, WidensTheLeftAxisAndFollowsTheWindow) {
    test::PipelineRig rig;
    rig.reading("25.0", "3.9");
    // 27.5 is 25.0 × 1.1 and -13.2 is -12 × 1.1, so the left axis extends a tenth beyond the
    // extreme value on that side.
    EXPECT_NEAR(rig.model.leftAxis().max, 27.5, 1e-6);
    rig.reading("-12", "3.9");
    EXPECT_NEAR(rig.model.leftAxis().min, -13.2, 1e-5);
    EXPECT_EQ(rig.model.panMode(), chart::PanMode::Vertical);
    // Together with the two readings above, this makes 290 readings with indexes 0 to 289. The
    // bottom axis then spans 1 to 289, so the window has moved along to keep the newest point, and
    // panning switches from Vertical to Both.
    for (int i = 2; i < 290; ++i)
        rig.reading("20", "3.9");
    EXPECT_EQ(rig.model.bottomAxis(), (chart::AxisRange{1, 289}));
    EXPECT_EQ(rig.model.panMode(), chart::PanMode::Both);
}

TEST(PlotAndSave, SignalGaugeFollowsTheRssiText) {
    struct Case {
        const char *rssi;
        int position;
        QColor colour;
        const char *caption;
    };
    // -85 is the weakest reading still shown in green, and -86 turns red. Text that is not a
    // number puts the gauge at -100 in red, but the caption still carries the text as received.
    const Case cases[] = {{"-85", -85, QColor(60, 179, 113), "-85 dBm"},
                          {"-86", -86, QColor(Qt::red), "-86 dBm"},
                          {"abc", -100, QColor(Qt::red), "abc dBm"},
                          {"-40", -40, QColor(60, 179, 113), "-40 dBm"}};
    test::PipelineRig rig;
    QSignalSpy spy(&rig.plot, &pipeline::PlotUpdater::signalStrengthChanged);
    for (const Case &c : cases) {
        rig.reading("20", "3.9", c.rssi);
        ASSERT_FALSE(spy.isEmpty());
        // The spy holds every emission so far; takeLast removes the one from this reading, so each
        // case checks only its own.
        const auto s = spy.takeLast().at(0).value<chart::SignalStrength>();
        EXPECT_EQ(s.position, c.position) << c.rssi;
        EXPECT_EQ(s.colour, c.colour) << c.rssi;
        EXPECT_EQ(s.caption, c.caption);
    }
}

TEST(PlotAndSave, ReachesTheWindowQueuedFromAnotherThread) {
    test::PipelineRig rig;
    QObject receiver;
    // The model is read once, as a widget would, before the reading that is expected to raise
    // repaintNeeded.
    rig.model.read([](const chart::ChartData &, quint64) { return 0; }); // as a widget would
    QSignalSpy repaint(&rig.model, &chart::ChartModel::repaintNeeded);
    QString caption;
    // receiver lives on the test's thread, so the signal emitted from the other thread reaches the
    // lambda as a queued call.
    QObject::connect(&rig.plot, &pipeline::PlotUpdater::signalStrengthChanged, &receiver,
                     [&](const chart::SignalStrength &s) { caption = s.caption; });
    // The reading runs on its own std::thread, the way an HTTP handler thread would deliver it.
    std::thread http([&] { rig.reading("20", "3.9", "-70"); });
    http.join();
    EXPECT_TRUE(caption.isEmpty()) << "delivered on the GUI thread, not on the HTTP thread";
    // The queued slot runs only when the event loop is processed here, which is why caption stays
    // empty until this point.
    QCoreApplication::processEvents();
    EXPECT_EQ(caption, "-70 dBm");
    EXPECT_GE(repaint.count(), 1);
}
