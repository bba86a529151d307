// Navigation rules on the chart model: drag steps, the jumps to the newest and oldest readings,
// the window width when the page is shown, the point under the crosshair, the read-out texts,
// gaps in time drawn as breaks, and the rules of the image commands.
#include "chart/ChartNavigation.h"
#include "chart/ImageCommands.h"
#include "chart/ValueText.h"
#include "pipeline/PipelineRig.h"

#include <gtest/gtest.h>

using namespace kelvora;
using chart::AxisRange;
using chart::ChartNavigation;
using chart::SeriesId;

namespace {
// A model with `n` temperature points (value = index / 10, battery 3 + index / 1000) and a
// window of PagePoints 288.
void fill(chart::ChartModel &model, qint64 n, AxisRange window) {
    model.setup({288, 288, {0, 25}, {2.8, 4.25}});
    for (qint64 i = 0; i < n; ++i) {
        model.appendPoint(SeriesId::Battery, 3.0 + static_cast<double>(i) / 1000.0);
        model.appendPoint(SeriesId::Temperature, static_cast<double>(i) / 10.0);
    }
    model.setBottomAxis(window);
    model.updatePanMode();
}

std::vector<qint64> breaksOf(const chart::ChartModel &model) {
    return model.read([](const chart::ChartData &d, quint64) { return d.breaks; });
}
} // namespace

TEST(ChartNavigation, JumpsAndShowKeepTheirTargets) {
    struct Case {
        const char *what;
        qint64 points;
        AxisRange window;
        void (ChartNavigation::*action)();
        AxisRange expected;
    };
    const Case cases[] = {
        {"rewind with 500 points", 500, {211, 499}, &ChartNavigation::btnRewindClick, {0, 288}},
        {"rewind with 100 points", 100, {0, 288}, &ChartNavigation::btnRewindClick, {0, 288}},
        {"rewind, window panned right",
         100,
         {50, 338},
         &ChartNavigation::btnRewindClick,
         {50, 338}},
        {"reset with 500 points", 500, {0, 288}, &ChartNavigation::btnResetChartClick, {212, 499}},
        {"reset with 100 points",
         100,
         {-20, 268},
         &ChartNavigation::btnResetChartClick,
         {-20, 268}},
        {"page shown after a reset", 500, {212, 499}, &ChartNavigation::TabSheet1Show, {212, 500}},
    };
    for (const Case &c : cases) {
        chart::ChartModel model;
        fill(model, c.points, c.window);
        model.setPanMode(chart::PanMode::None);
        ChartNavigation nav(model);
        (nav.*c.action)();
        EXPECT_EQ(model.bottomAxis(), c.expected) << c.what;
        if (c.action != &ChartNavigation::TabSheet1Show) {
            EXPECT_EQ(model.panMode(),
                      c.points < 288 ? chart::PanMode::Vertical : chart::PanMode::Both)
                << c.what << ": the panning mode follows the points";
        }
    }
}

TEST(ChartNavigation, DragStepsMoveTheAllowedAxesAndPutTheBatteryScaleBack) {
    chart::ChartModel model;
    fill(model, 500, {211, 499});
    ChartNavigation nav(model);
    nav.Chart1MouseDown();
    nav.pan(-10, 0, 0, false); // into the past
    EXPECT_EQ(model.bottomAxis(), (AxisRange{201, 489}));
    EXPECT_EQ(model.rightAxis(), (AxisRange{2.8, 4.5})) << "not the stored 2.8..4.25";
    EXPECT_EQ(model.leftAxis(), (AxisRange{0, 25}));
    nav.pan(0, 2, 0.1, false); // a plain vertical drag shifts the temperature scale
    EXPECT_EQ(model.leftAxis(), (AxisRange{2, 27}));
    EXPECT_EQ(model.rightAxis(), (AxisRange{2.8, 4.5}));

    nav.Chart1MouseDown(); // a Shift drag stretches: the minimum at the press stays
    nav.pan(0, 3, 0.1, true);
    nav.pan(0, -1, 0.1, true);
    EXPECT_EQ(model.leftAxis(), (AxisRange{2, 29}));
    EXPECT_DOUBLE_EQ(nav.LeftMinAtPress(), 2);

    // Fewer points than a page: only vertical moves; a step that moves nothing changes nothing.
    chart::ChartModel young;
    fill(young, 100, {0, 288});
    ChartNavigation youngNav(young);
    youngNav.pan(-10, 0, 0, false);
    EXPECT_EQ(young.bottomAxis(), (AxisRange{0, 288}));
    EXPECT_EQ(young.rightAxis(), (AxisRange{2.8, 4.25})) << "nothing moved, nothing put back";
    youngNav.pan(-10, -1, 0, false);
    EXPECT_EQ(young.bottomAxis(), (AxisRange{0, 288}));
    EXPECT_EQ(young.leftAxis(), (AxisRange{-1, 24}));
    // No limit: a drag may leave the readings behind.
    nav.pan(-1000, 0, 0, false);
    EXPECT_EQ(model.bottomAxis(), (AxisRange{-799, -511}));
}

TEST(ChartNavigation, IndexUnderTheCrosshair) {
    struct Case {
        AxisRange window;
        double x;
        qint64 index;
    };
    const Case cases[] = {
        {{0, 288}, 10.0, 11},         // exactly over a point: the next one
        {{0, 288}, 10.4, 11},         // between points: the one to the right
        {{0, 288}, -3.0, 0},          // left of the window's first point
        {{0, 288}, 288.0, 288},       // at the window's right edge: its last point
        {{0, 288}, 287.5, 288},       //
        {{211.5, 499.5}, 211.0, 212}, // the first point inside the window
        {{300, 588}, 560.0, 399},     // beyond the newest point: the last one inside
        {{500, 788}, 600.0, -1},      // no point inside the window
    };
    chart::ChartModel model;
    fill(model, 400, {0, 288});
    ChartNavigation nav(model);
    for (const Case &c : cases) {
        model.setBottomAxis(c.window);
        const ChartNavigation::Readout r = nav.readoutAt(c.x);
        EXPECT_EQ(r.index, c.index) << c.window.min << ".." << c.window.max << " at " << c.x;
        const double left = c.index < 0 ? 0.0 : static_cast<double>(c.index) / 10.0;
        EXPECT_NEAR(r.left, left, 1e-4);
        EXPECT_NEAR(r.right, c.index < 0 ? 0.0 : 3.0 + static_cast<double>(c.index) / 1000.0, 1e-4);
    }
}

TEST(ChartNavigation, ReadoutTexts) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(chart::crosshairLine("Temp", 25.46, 1, us), " Temp: 25.5       ");
    EXPECT_EQ(chart::crosshairLine("Volts", 3.456, 2, us), " Volts: 3.46       ");
    EXPECT_EQ(chart::crosshairLine("Volts", 3.456, 2, de), " Volts: 3,46       ");
    EXPECT_EQ(chart::crosshairLine("T", 0, 1, us), " T: 0.0       ");
    EXPECT_EQ(chart::crosshairLine("T", 123.4, 1, us), " T: 123.0       ");
    EXPECT_EQ(ChartNavigation::dayWord(1), "day");
    EXPECT_EQ(ChartNavigation::dayWord(2), "days");
}

TEST(ChartGaps, ReadingsFurtherApartThanThreeIntervalsBreakTheLines) {
    // Five-minute readings; the computer is off between the 4th and the 5th (20 minutes) and
    // the 6th comes exactly 15 minutes after the 5th (no break).
    test::PipelineRig rig;
    rig.recorder.setSyncToDisk(false);
    rig.model.setup({288, 288, {0, 25}, {2.8, 4.25}, 300});
    const int stepsMinutes[] = {0, 5, 5, 5, 20, 15, 5, 60};
    for (int m : stepsMinutes) {
        rig.clock.advanceSecs(m * 60);
        rig.reading("20", "3.9");
    }
    EXPECT_EQ(breaksOf(rig.model), (std::vector<qint64>{4, 7}));

    // The restore draws the same breaks from the data file.
    rig.restorer.RestoreData(rig.dataFile());
    EXPECT_EQ(rig.model.count(SeriesId::Temperature), 8);
    EXPECT_EQ(breaksOf(rig.model), (std::vector<qint64>{4, 7}));
    // A live reading right after the restore continues from the last record's time.
    rig.clock.advanceSecs(5 * 60);
    rig.reading("20", "3.9");
    rig.clock.advanceSecs(16 * 60);
    rig.reading("20", "3.9");
    EXPECT_EQ(breaksOf(rig.model), (std::vector<qint64>{4, 7, 9}));
}

TEST(ImageCommands, PageHintsSignalFormatAndPrintSize) {
    using chart::ActivePage;
    using chart::ImagePage;
    EXPECT_EQ(chart::imagePageFor(ActivePage::Chart, ImagePage::None), ImagePage::Chart);
    EXPECT_EQ(chart::imagePageFor(ActivePage::Highchart, ImagePage::Chart), ImagePage::Highchart);
    EXPECT_EQ(chart::imagePageFor(ActivePage::Other, ImagePage::None), ImagePage::None);
    EXPECT_EQ(chart::imagePageFor(ActivePage::Other, ImagePage::Highchart), ImagePage::Highchart);

    struct Hint {
        chart::ImageButton button;
        ActivePage page;
        const char *expected;
    };
    const Hint hints[] = {
        {chart::ImageButton::Save, ActivePage::Chart, "Save chart image As..."},
        {chart::ImageButton::Save, ActivePage::Highchart, "Save highchart image As..."},
        {chart::ImageButton::Save, ActivePage::Other, "before"},
        {chart::ImageButton::Copy, ActivePage::Highchart, "Copy highchart image to clipboard"},
        {chart::ImageButton::Copy, ActivePage::Other, "Copy chart image to clipboard"},
        {chart::ImageButton::Print, ActivePage::Highchart,
         "Print highchart image to default printer"},
        {chart::ImageButton::Print, ActivePage::Other, "Print chart image to default printer"},
    };
    for (const Hint &h : hints)
        EXPECT_EQ(chart::imageButtonHint(h.button, h.page, "before"), h.expected);

    EXPECT_EQ(chart::signalOverlayText("-67"), QString("-67 dBm"));
    EXPECT_EQ(chart::signalOverlayText("-100"), QString("-100 dBm"));
    EXPECT_FALSE(chart::signalOverlayText("-101")) << "after a signal loss";
    EXPECT_FALSE(chart::signalOverlayText("?")) << "before the first reading";

    EXPECT_STREQ(chart::imageFormatFor("/w/Chart.JPG"), "JPEG");
    EXPECT_STREQ(chart::imageFormatFor("a.png"), "PNG");
    EXPECT_STREQ(chart::imageFormatFor("a.Bmp"), "BMP");
    EXPECT_EQ(chart::imageFormatFor("a.gif"), nullptr);
    EXPECT_EQ(chart::imageFormatFor("a.jpeg"), nullptr);

    const QRect page(0, 0, 4800, 6600); // A4-ish at 600 dpi
    EXPECT_EQ(chart::printRect({600, 400}, 600, 600, 96, 96, page), QRect(0, 0, 3600, 2400))
        << "whole-number scale 6";
    EXPECT_EQ(chart::printRect({1000, 560}, 600, 600, 96, 96, page), QRect(0, 0, 4800, 2688))
        << "a picture wider than the page is shrunk to fit";
    EXPECT_EQ(chart::printRect({100, 50}, 72, 72, 96, 96, page), QRect(0, 0, 100, 50))
        << "at least one dot per pixel";
}
