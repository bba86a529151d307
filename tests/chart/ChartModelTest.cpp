// The chart model on its own: live labels, axis widening, the window that follows the newest
// point with its scroll limit check, and the panning mode.
#include "chart/ChartModel.h"
#include "chart/ChartData.h"
#include "chart/ChartSettings.h"
#include "chart/LabelRules.h"
#include "pipeline/PipelineRig.h"

#include <gtest/gtest.h>

using namespace kelvora::chart;

namespace {
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale de(QLocale::German, QLocale::Germany);

QDateTime at(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// A model that started at `startHour` in June 2024.
std::unique_ptr<ChartModel> startedModel(int startHour, const QString &month = "Jun") {
    auto m = std::make_unique<ChartModel>();
    m->setClockState(startHour, month);
    return m;
}
} // namespace

TEST(LiveLabels, HourLabelsThinWithTheNumberOfDays) {
    struct Case {
        int chartDays;
        std::vector<int> labelledHours; // of hours 1..23 in a day
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {3, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}},
        {4, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}},
        {5, {4, 8, 12, 16, 20}},
        {9, {4, 8, 12, 16, 20}},
        {10, {8, 16}},
        {12, {8, 16}},
    };
    for (const Case &c : cases) {
        auto model = startedModel(0);
        std::vector<int> labelled;
        for (int h = 1; h < 24; ++h) {
            const QString label = model->nextLiveLabel(at(2024, 6, 15, h, 5), c.chartDays, us);
            if (!label.isEmpty()) {
                EXPECT_EQ(label, hourText(h));
                labelled.push_back(h);
            }
            EXPECT_EQ(model->LastHour(), h) << "LastHour follows every new hour";
        }
        EXPECT_EQ(labelled, c.labelledHours) << c.chartDays << " days";
    }
}

TEST(LiveLabels, OnlyTheFirstReadingOfAnHourIsLabelled) {
    auto model = startedModel(12);
    EXPECT_EQ(model->nextLiveLabel(at(2024, 6, 15, 13, 5), 1, us), "13:00");
    EXPECT_EQ(model->nextLiveLabel(at(2024, 6, 15, 13, 10), 1, us), "");
    EXPECT_EQ(model->nextLiveLabel(at(2024, 6, 15, 14, 5), 1, us), "14:00");
    // The hour of the start gets no label.
    auto fresh = startedModel(14);
    EXPECT_EQ(fresh->nextLiveLabel(at(2024, 6, 15, 14, 5), 1, us), "");
    EXPECT_EQ(pointLabelText(""), "\r ");
    EXPECT_EQ(pointLabelText("13:00"), "\r13:00 ");
}

TEST(LiveLabels, MidnightGivesTheDayOrOnceAMonthTheMonth) {
    for (const QLocale &loc : {us, de}) {
        const QString feb = loc.monthName(2, QLocale::ShortFormat);
        const QString tue = loc.dayName(2, QLocale::ShortFormat);
        auto model = startedModel(23, "Jan");
        // First midnight of February: the month label, then nothing for the rest of hour 0.
        EXPECT_EQ(model->nextLiveLabel(at(2024, 2, 1, 0, 5), 1, loc), feb + " 01");
        EXPECT_EQ(model->LastMonthText(), feb);
        EXPECT_EQ(model->nextLiveLabel(at(2024, 2, 1, 0, 10), 1, loc), "");
        model->nextLiveLabel(at(2024, 2, 5, 23, 5), 1, loc);
        // Tuesday 6 February 2024: the day label.
        EXPECT_EQ(model->nextLiveLabel(at(2024, 2, 6, 0, 5), 7, loc), tue + " 06");
        EXPECT_EQ(model->MonthText(), feb);
    }
}

TEST(LiveLabels, MonthLabelAlsoForALaterReadingOfHourZero) {
    // Started during hour 0 with no month label written for June yet: the first reading gets
    // the month label although its hour brings no hour label.
    auto model = startedModel(0);
    EXPECT_EQ(model->nextLiveLabel(at(2024, 6, 15, 0, 20), 1, us), "Jun 15");
    EXPECT_EQ(model->nextLiveLabel(at(2024, 6, 15, 0, 25), 1, us), "");
}

TEST(LabelColour, DayAndMonthMaroonHoursBlack) {
    EXPECT_TRUE(isMaroonLabel("\rMon 05 "));
    EXPECT_TRUE(isMaroonLabel("\rJan 01 "));
    EXPECT_FALSE(isMaroonLabel("\r13:00 "));
    EXPECT_FALSE(isMaroonLabel("\r "));
    EXPECT_FALSE(isMaroonLabel("\rXyz 05 ")); // X..Z are not coloured
    EXPECT_FALSE(isMaroonLabel("\rmer. 05 "));
}

TEST(AxisWidening, ReachingALimitMovesItByATenth) {
    struct Case {
        AxisRange before;
        double value;
        AxisRange after;
    };
    const Case cases[] = {
        {{0, 25}, 25.0, {0, 27.5}},      {{-10, 25}, -12.0, {-13.2, 25}},
        {{-20, -10}, -8.0, {-20, -7.2}}, {{0, 25}, 0.0, {0, 25}},
        {{0, 25}, 12.0, {0, 25}},        {{5, 5}, 5.0, {4.5, 5.5}},
    };
    for (const Case &c : cases) {
        ChartData d;
        d.left = c.before;
        d.widenLeftAxis(c.value);
        EXPECT_NEAR(d.left.min, c.after.min, 1e-9) << c.value;
        EXPECT_NEAR(d.left.max, c.after.max, 1e-9) << c.value;
    }
}

namespace {
void addReading(ChartData &d, double v) {
    d.appendLabelled(3.0, {});
    d.append(SeriesId::HighSetPoint, 20);
    d.append(SeriesId::LowSetPoint, 3.5);
    d.append(SeriesId::Battery, 3.9);
    d.append(SeriesId::Temperature, v);
    d.widenLeftAxis(v);
    d.followWindow();
}
} // namespace

TEST(Window, FollowsTheNewestPointOnceTheDataNoLongerFits) {
    ChartData d;
    d.bottom = {0, 288};
    for (int i = 0; i < 289; ++i)
        addReading(d, 20);
    EXPECT_EQ(d.bottom, (AxisRange{0, 288})) << "289 readings still fit";
    addReading(d, 20);
    EXPECT_EQ(d.bottom, (AxisRange{1, 289}));
    for (int i = 0; i < 100; ++i)
        addReading(d, 20);
    EXPECT_EQ(d.bottom, (AxisRange{101, 389})) << "the width stays, the right edge is the newest";
}

TEST(Window, ScrollLimitsComeFromTheFirst250Points) {
    // Window panned into the past: it moves one point per reading, the scroll to the newest
    // point is refused because the limit (x of point 249) lies left of the window's maximum.
    ChartData d;
    d.bottom = {0, 288};
    for (int i = 0; i < 1000; ++i)
        addReading(d, 20);
    d.bottom = {100, 388};
    addReading(d, 20);
    EXPECT_EQ(d.bottom, (AxisRange{101, 389}));

    // A narrow window left of point 249: the scroll is allowed and brings it to the newest.
    ChartData small;
    small.bottom = {0, 24};
    for (int i = 0; i < 100; ++i)
        addReading(small, 20);
    EXPECT_EQ(small.bottom, (AxisRange{75, 99}));
    small.bottom = {0, 24};
    addReading(small, 20); // 101 points: (1, 25), then scrolled by 101 - 26 = 75
    EXPECT_EQ(small.bottom, (AxisRange{76, 100}));

    // Negative offsets need the limit minimum (0) below the window's minimum.
    ChartData right;
    for (int i = 0; i < 10; ++i)
        right.append(SeriesId::Temperature, 1);
    right.bottom = {5, 20};
    right.scrollBottomChecked(-3);
    EXPECT_EQ(right.bottom, (AxisRange{2, 17}));
    right.bottom = {0, 20};
    right.scrollBottomChecked(-3);
    EXPECT_EQ(right.bottom, (AxisRange{0, 20}));
    right.bottom = {0, 20};
    right.scrollBottomChecked(3); // limit max 9 is not above 20
    EXPECT_EQ(right.bottom, (AxisRange{0, 20}));
}

TEST(Window, PanningIsVerticalUntilAPageIsPlotted) {
    ChartData d;
    for (int i = 0; i < 287; ++i)
        d.append(SeriesId::Temperature, 1);
    d.updatePanMode(288);
    EXPECT_EQ(d.panMode, PanMode::Vertical);
    d.append(SeriesId::Temperature, 1);
    d.updatePanMode(288);
    EXPECT_EQ(d.panMode, PanMode::Both);
}

TEST(ChartModelSetup, PointsPerDayAndWindowFromTheSampleInterval) {
    EXPECT_EQ(ChartModel::pointsPerDayFor(5), 288);
    EXPECT_EQ(ChartModel::pointsPerDayFor(7), 206);
    EXPECT_EQ(ChartModel::pointsPerDayFor(60), 24);
    ChartModel m;
    m.setup({ChartModel::pointsPerDayFor(5), 3 * 288, {-5, 30}, {2.5, 4.5}});
    EXPECT_EQ(m.bottomAxis(), (AxisRange{0, 864}));
    EXPECT_EQ(m.leftAxis(), (AxisRange{-5, 30}));
    EXPECT_EQ(m.rightAxis(), (AxisRange{2.5, 4.5}));
    EXPECT_EQ(m.pagePoints(), 864);
}

TEST(ChartModelSignals, RepaintIsAskedOnceUntilTheWidgetReads) {
    ChartModel m;
    int asked = 0;
    QObject::connect(&m, &ChartModel::repaintNeeded, [&] { ++asked; });
    m.appendPoint(SeriesId::Temperature, 1);
    m.appendPoint(SeriesId::Temperature, 2);
    EXPECT_EQ(asked, 1);
    const qint64 n =
        m.read([](const ChartData &d, quint64) { return d.count(SeriesId::Temperature); });
    EXPECT_EQ(n, 2);
    m.appendPoint(SeriesId::Temperature, 3);
    EXPECT_EQ(asked, 2);
}

TEST(ChartModelSetup, FromTheSettingsAndBackAtClose) {
    kelvora::core::Settings settings;
    using kelvora::core::Key;
    settings.set(Key::spSample, 10);
    settings.set(Key::spChartDays, 2);
    settings.set(Key::LeftMin, -5.0);
    settings.set(Key::LeftMax, 30.0);
    ChartModel m;
    m.setup(chartSetupFrom(settings));
    EXPECT_EQ(m.pointsPerDay(), 144);
    EXPECT_EQ(m.pagePoints(), 288);
    EXPECT_EQ(m.leftAxis(), (AxisRange{-5, 30}));
    m.widenLeftAxis(31.0);
    storeAxisLimits(m, settings);
    EXPECT_DOUBLE_EQ(settings.LeftMax(), 34.1);
    EXPECT_DOUBLE_EQ(settings.LeftMin(), -5.0);
}
