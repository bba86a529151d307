// The chart widget and the chart image, offscreen: what the chart shows from the model, the
// user's panning, painting without ReadingLock, and the image files with their overlays.
#include "chart/widgets/ChartWidget.h"
#include "chart/widgets/ChartImage.h"
#include "chart/widgets/SignalGauge.h"
#include "pipeline/PipelineRig.h"
#include "ui/ChartDays.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace kelvora;
using chart::SeriesId;
using core::Key;

namespace {
// The pipeline with a chart widget and its image writer on a Web folder of its own.
struct ChartRig : test::PipelineRig {
    // The widget is declared before the image, and members are built in declaration order, so the
    // widget already exists when the image's constructor receives it. `web()` also creates the Web
    // folder before the image is given its path.
    ChartRig() : widget(model, settings), image(widget, model, settings, shared, web(), locale) {
        widget.resize(900, 500);
        settings.set(Key::edLeftAxis, "Temp");
        settings.set(Key::edRightAxis, "Volts");
    }
    // The folder is created on each call. `mkpath` also succeeds when the folder is already there,
    // so tests can call this repeatedly just to get the path.
    QString web() {
        QDir(dir.path()).mkpath("Web");
        return dir.filePath("Web");
    }
    // `n` readings five minutes apart from 15 June 2024 22:00.
    void readings(int n) {
        // Readings start from a fixed clock time, so the tick and month labels the tests expect do
        // not depend on the day the tests run.
        clock.set(QDateTime(QDate(2024, 6, 15), QTime(22, 0)));
        recorder.setSyncToDisk(false);
        for (int i = 0; i < n; ++i) {
            // The temperature is a sawtooth: (i % 20) / 4.0 runs 0, 0.25, … 4.75 and then starts
            // again. For example, i = 7 gives 15 + 1.75 = 16.75, and i = 27 gives the same value.
            reading(QString::number(15 + (i % 20) / 4.0), "3.9");
            clock.advanceSecs(300);
        }
        // Both a refresh and an immediate replot are done, so axes, ticks and items are up to date
        // before any assertion reads them.
        widget.refresh();
        widget.replot(QCustomPlot::rpImmediateRefresh);
    }
    chart::ChartWidget widget;
    chart::ChartImage image;
};

// Returns an empty array when the file cannot be opened. A missing file then makes the magic-byte
// comparison fail instead of aborting the test.
QByteArray head(const QString &path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}
} // namespace

TEST(ChartWidget, ShowsTheModelWithItsLabelsAndSetPointLines) {
    ChartRig rig;
    // Only the high set point is switched on, so only its line may be visible among the three
    // set-point graphs.
    rig.settings.set(Key::cbHigh, true);
    // 40 readings at 5 minutes each span 39 × 5 = 195 minutes after 22:00, which is 01:15.
    rig.readings(40); // 22:00 .. 01:15, midnight in between
    EXPECT_EQ(rig.widget.objectName(), "Chart1");
    EXPECT_FALSE(rig.widget.legend->visible());
    EXPECT_TRUE(rig.widget.graph(SeriesId::HighSetPoint)->visible());
    EXPECT_FALSE(rig.widget.graph(SeriesId::LowSetPoint)->visible());
    EXPECT_FALSE(rig.widget.graph(SeriesId::BatterySetPoint)->visible());
    // The battery line turns visible right after the setting changes, with no refresh, so the
    // widget reacts to the setting itself.
    rig.settings.set(Key::cbBattLow, true);
    EXPECT_TRUE(rig.widget.graph(SeriesId::BatterySetPoint)->visible());
    EXPECT_EQ(rig.widget.yAxis->label(), "Temp");
    EXPECT_EQ(rig.widget.yAxis2->label(), "Volts");
    // One page is 288 five-minute points, a full day. With only 40 readings the window still
    // starts at 0 and shows the whole page.
    EXPECT_EQ(rig.widget.xAxis->range(), QCPRange(0, 288));

    // Hour labels are tick labels; the month label at midnight is a maroon item instead.
    const QVector<QString> ticks = rig.widget.xAxis->tickVectorLabels();
    EXPECT_TRUE(ticks.contains("\n23:00 "));
    EXPECT_TRUE(ticks.contains("\n01:00 "));
    // The tick at midnight keeps an empty label, so the hour text and the maroon month text are
    // not drawn over each other.
    EXPECT_TRUE(ticks.contains(QString())) << "the maroon label's place stays empty";
    int maroon = 0;
    // Every visible text item must be the month label. The only midnight crossed is the one into
    // 16 June, so exactly one may be found.
    for (int i = 0; i < rig.widget.itemCount(); ++i) {
        auto *item = qobject_cast<QCPItemText *>(rig.widget.item(i));
        if (item && item->visible()) {
            EXPECT_EQ(item->text(), "\nJun 16 ");
            EXPECT_EQ(item->color(), QColor(128, 0, 0));
            ++maroon;
        }
    }
    EXPECT_EQ(maroon, 1);
}

TEST(ChartWidget, HoldsOnlyTheWindowAndWritesPanningBack) {
    ChartRig rig;
    rig.readings(400);
    // With 400 readings the last index is 399, and the window is one page wide: 399 − 288 = 111.
    EXPECT_EQ(rig.widget.xAxis->range(), QCPRange(111, 399));
    // The graph holds only the window and a little around it, never all 400 readings.
    EXPECT_LE(rig.widget.graph(SeriesId::Temperature)->dataCount(), 291);
    EXPECT_LE(rig.widget.graph(SeriesId::HighSetPoint)->dataCount(), 2)
        << "a flat line is two points";
    EXPECT_TRUE(rig.widget.axisRect()->rangeDrag().testFlag(Qt::Horizontal));

    // Setting the axis range directly stands in for a mouse drag. The new range must reach the
    // model, and the graph reloads from key 0.
    rig.widget.xAxis->setRange(0, 288); // as a drag does
    EXPECT_EQ(rig.model.bottomAxis(), (chart::AxisRange{0, 288}));
    EXPECT_DOUBLE_EQ(rig.widget.graph(SeriesId::Temperature)->data()->constBegin()->key, 0.0);
}

// The test holds ReadingLock on the same thread that refreshes and replots, so painting must not
// depend on taking that lock.
TEST(ChartWidget, PaintsWhileAReadingHoldsReadingLock) {
    ChartRig rig;
    rig.readings(5);
    std::lock_guard busy(rig.shared.ReadingLock); // a slow reading in progress
    // The point goes straight into the model, bypassing the reading path. Five readings plus this
    // one make the expected 6 points.
    rig.model.appendPoint(SeriesId::Temperature, 30);
    rig.widget.refresh();
    rig.widget.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(rig.widget.graph(SeriesId::Temperature)->dataCount(), 6);
}

TEST(ChartWidget, ReadingsFromAnotherThreadRepaintOnTheGuiThread) {
    ChartRig rig;
    rig.readings(3);
    // The spy is attached before the thread starts, so a replot caused by the reading cannot be
    // missed.
    QSignalSpy replotted(&rig.widget, &QCustomPlot::afterReplot);
    std::thread http([&] { rig.reading("21", "3.9"); });
    http.join();
    // `wait` runs the event loop, so a replot queued from the other thread can execute on this
    // thread. Three readings plus one give 4 points.
    ASSERT_TRUE(replotted.wait(5000));
    EXPECT_EQ(rig.widget.graph(SeriesId::Temperature)->dataCount(), 4);
}

TEST(SignalGauge, ShowsTheStrengthAndCaption) {
    chart::SignalStrengthView view;
    EXPECT_EQ(view.caption()->text(), "dBm");
    // With no strength shown yet, the gauge rests at -100.
    EXPECT_EQ(view.gauge()->position(), -100);
    view.showStrength(chart::SignalStrength::fromRssiText("-20"));
    // The gauge stops at -30, but the caption still shows the received -20.
    EXPECT_EQ(view.gauge()->position(), -30) << "clipped to the gauge's range";
    EXPECT_EQ(view.caption()->text(), "-20 dBm");
    EXPECT_EQ(view.gauge()->objectName(), "Gauge1");
    EXPECT_EQ(view.caption()->objectName(), "Label72");
}

TEST(ChartImage, FormatFollowsTheLowerCasedExtension) {
    struct Case {
        const char *name;
        const char *file;
        QByteArray magic;
    };
    // Each case pairs the configured name with the lower-cased file actually written and the first
    // bytes expected for that format.
    const Case cases[] = {{"Chart1.JPG", "chart1.jpg", QByteArray("\xFF\xD8\xFF")},
                          {"chart1.png", "chart1.png", QByteArray("\x89PNG")},
                          {"chart1.bmp", "chart1.bmp", QByteArray("BM")}};
    ChartRig rig;
    rig.readings(10);
    for (const Case &c : cases) {
        rig.settings.set(Key::edChartName, c.name);
        // The same image object is reused, with only the configured name changed, so the written
        // format must follow the name at the moment of writing.
        EXPECT_TRUE(rig.image.Bitmap(rig.image.chartImagePath()));
        const QString path = QDir(rig.web()).filePath(c.file);
        EXPECT_EQ(head(path, c.magic.size()), c.magic) << c.name;
    }
    // Exactly one file per format remains, so nothing from the writes, temporary or otherwise, is
    // left over.
    EXPECT_EQ(QDir(rig.web()).entryList(QDir::Files).size(), 3) << "no temporary files left";
    // An extension outside jpg, png and bmp gives false and creates no file.
    rig.settings.set(Key::edChartName, "chart1.gif");
    EXPECT_FALSE(rig.image.Bitmap(rig.image.chartImagePath()));
    EXPECT_FALSE(QFile::exists(QDir(rig.web()).filePath("chart1.gif")));
}

TEST(ChartImage, DeclinedWhileARequestIsHandledAndFailuresByFormat) {
    ChartRig rig;
    rig.settings.set(Key::edChartName, "chart1.jpg");
    // While ServerBusy is nonzero, both a direct write and a timer tick leave the image unwritten.
    // Once it is zero, the next tick writes it.
    rig.shared.ServerBusy = 1;
    EXPECT_FALSE(rig.image.Bitmap(rig.image.chartImagePath()));
    rig.image.tmrBitmapTimer();
    EXPECT_FALSE(QFile::exists(rig.image.chartImagePath()));
    rig.shared.ServerBusy = 0;
    rig.image.tmrBitmapTimer();
    EXPECT_TRUE(QFile::exists(rig.image.chartImagePath()));

    // The folder does not exist, so writing fails. A JPEG failure only returns false, while a BMP
    // failure throws `std::runtime_error`.
    const QString missing = rig.dir.filePath("nowhere/chart1");
    EXPECT_FALSE(rig.image.Bitmap(missing + ".jpg")) << "a JPEG failure is not an error";
    EXPECT_THROW(rig.image.Bitmap(missing + ".bmp"), std::runtime_error);
}

TEST(ChartImage, OverlaysOnTheImage) {
    ChartRig rig;
    // 300 readings exceed the 288-point page, so the chart has scrolled.
    rig.readings(300); // more than a page: the last values and the dotted line appear
    // Counts the pixels in the area, edges included, whose colour exactly equals the given one.
    auto countColour = [](const QImage &img, QRect area, QColor colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += QColor(img.pixel(x, y)) == colour;
        return n;
    };
    const QColor cream(255, 248, 220), sky(166, 202, 240);
    rig.shared.reading.RssiText = "-67";
    QImage img = rig.image.render();
    const QRect plot = rig.widget.plotRect();
    // A strip near the top, left of the plot's right edge, where the RSSI text is expected in
    // cream.
    const QRect rssiArea(plot.right() - 220, 11, 60, 10);
    EXPECT_GT(countColour(img, rssiArea, cream), 20);
    // A one-pixel column 8 pixels inside the plot's right edge must be mostly sky-coloured, which
    // is the dotted line.
    EXPECT_GT(countColour(img, QRect(plot.right() - 8, plot.top(), 1, plot.height()), sky), 20);

    // An RSSI text that is not a number draws no cream text.
    rig.shared.reading.RssiText = "?";
    img = rig.image.render();
    EXPECT_EQ(countColour(img, rssiArea, cream), 0) << "no RSSI text without a number";

    // A separate rig with 10 readings has not scrolled, so the dotted-line column must contain no
    // sky pixels.
    ChartRig young;
    young.readings(10);
    img = young.image.render();
    const QRect p2 = young.widget.plotRect();
    EXPECT_EQ(countColour(img, QRect(p2.right() - 8, p2.top(), 1, p2.height()), sky), 0)
        << "no dotted line before the chart scrolls";
}

TEST(ChartImage, ChartNameExit) {
    ChartRig rig;
    QSignalSpy message(&rig.image, &chart::ChartImage::message);
    QSignalSpy sample(&rig.image, &chart::ChartImage::sampleWebPageNeeded);
    // On a rejected extension, the exit handler sends one message, keeps the name without its
    // extension, and does not ask for the sample page.
    rig.settings.set(Key::edChartName, "Chart1.GIF");
    rig.image.edChartNameExit();
    ASSERT_EQ(message.count(), 1);
    EXPECT_EQ(message.at(0).at(0).toString(), "Chart file extension must be '.jpg, .png or .bmp'");
    EXPECT_EQ(rig.settings.edChartName(), "Chart1");
    EXPECT_EQ(sample.count(), 0);

    // A valid upper-case name writes the lower-cased file and asks once for the sample page.
    rig.settings.set(Key::edChartName, "Chart1.JPG");
    rig.image.edChartNameExit();
    EXPECT_TRUE(QFile::exists(QDir(rig.web()).filePath("chart1.jpg")));
    EXPECT_EQ(sample.count(), 1);
    // With `cbSampleWeb` set, another exit does not ask again, so the count stays 1.
    rig.settings.set(Key::cbSampleWeb, true);
    rig.image.edChartNameExit();
    EXPECT_EQ(sample.count(), 1);
}

TEST(ChartImage, ACompleteRestoreWritesTheImageAndStartsTheTimer) {
    ChartRig rig;
    rig.settings.set(Key::edChartName, "chart1.png");
    // The image is connected to the restorer's finish signal, so a completed replay triggers
    // `afterRestore`.
    QObject::connect(&rig.restorer, &store::Restorer::replayFinished, &rig.image,
                     &chart::ChartImage::afterRestore);
    rig.restorer.RestoreData(QStringLiteral(KELVORA_FIXTURES "/store/months.txt"));
    // After the restore the bitmap timer runs every 60000 ms, which is one minute, and a PNG has
    // already been written.
    EXPECT_TRUE(rig.image.findChild<QTimer *>("tmrBitmap")->isActive());
    EXPECT_EQ(rig.image.findChild<QTimer *>("tmrBitmap")->interval(), 60000);
    EXPECT_EQ(head(rig.image.chartImagePath(), 4), QByteArray("\x89PNG"));
}

TEST(ChartDays, NewWidthRebuildsWhileVisibleAndAlwaysWritesTheImage) {
    ChartRig rig;
    rig.readings(400);
    rig.settings.set(Key::edChartName, "chart1.png");
    // Two days make a page of 2 × 288 = 576 points.
    rig.settings.set(Key::spChartDays, 2);
    // Not visible yet: only PagePoints and the image.
    EXPECT_EQ(ui::spChartDaysChange(2, false, rig.model, rig.restorer, rig.recorder, rig.image),
              "days");
    EXPECT_EQ(rig.model.pagePoints(), 576);
    EXPECT_EQ(rig.model.bottomAxis(), (chart::AxisRange{111, 399})) << "no rebuild";
    EXPECT_TRUE(QFile::exists(rig.image.chartImagePath()));
    // Visible: rebuilt from the data file with the wider window.
    ui::spChartDaysChange(2, true, rig.model, rig.restorer, rig.recorder, rig.image);
    EXPECT_EQ(rig.model.bottomAxis(), (chart::AxisRange{0, 576}));
    EXPECT_EQ(rig.model.count(SeriesId::Temperature), 400);
    // One day gives the singular word.
    EXPECT_EQ(ui::spChartDaysChange(1, true, rig.model, rig.restorer, rig.recorder, rig.image),
              "day");
}
