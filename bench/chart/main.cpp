// Chart frame and chart image timings over a generated history:
//   bench_chart FILE [--shots DIR]
// Loads FILE with a 7-day window, then prints the median time of one offscreen chart frame, of
// a frame after a new reading, of a pan frame (the mouse dragged by a few pixels, with its
// repaint), of Bitmap with JPEG encoding, and the resident memory. With --shots it also writes
// into DIR a screenshot of the chart page with the crosshair, one after a pan, the chart image
// and a picture saved as the user's "Save Chart Image As..." writes it.
#include "../store/BenchFigures.h"
#include "chart/ChartModel.h"
#include "chart/widgets/ChartImage.h"
#include "chart/widgets/ChartPage.h"
#include "chart/widgets/ChartWidget.h"
#include "chart/widgets/PageImageOutput.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "pipeline/PlotUpdater.h"
#include "store/Recorder.h"
#include "store/Restorer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace kelvora;

using bench::median;
using bench::residentKiB;
using bench::timeMs;

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_chart DATAFILE [--shots DIR]\n");
        return 2;
    }
    const QString file = args.at(1);
    const int shots = args.indexOf("--shots");
    const QLocale locale(QLocale::English, QLocale::UnitedStates);

    core::Settings settings;
    using core::Key;
    settings.set(Key::edHigh, "25.0");
    settings.set(Key::edLow, "3.5");
    settings.set(Key::edBattVolts, "3.15");
    settings.set(Key::cbHigh, true);
    settings.set(Key::cbLow, true);
    settings.set(Key::cbBattLow, true);
    settings.set(Key::cbVGrid, true);
    settings.set(Key::edTitle, "ESP8266 Chart");
    settings.set(Key::edLeftAxis, QString::fromUtf8("Temperature (\u00b0c)"));
    settings.set(Key::edRightAxis, "Battery Volts");
    settings.set(Key::edChartName, "chart1.jpg");
    const int days = qEnvironmentVariableIntValue("CHART_DAYS");
    settings.set(Key::spChartDays, days > 0 ? days : 7);
    QTemporaryDir dir;
    settings.set(Key::edDataFile, dir.path());
    settings.set(Key::rbSaveData, true);
    core::SharedState shared;
    shared.reading.RssiText = "-67";
    core::SystemClock clock;
    chart::ChartModel model;
    const qint64 pagePoints = settings.spChartDays() * 288;
    model.setup({288, pagePoints, {0, 25}, {2.8, 4.25}});
    store::Recorder recorder(settings, shared, clock, locale);
    recorder.updateDataFilePath();
    recorder.setSyncToDisk(false);
    store::Restorer restorer(model, recorder, settings, shared, locale);

    chart::ChartPage page(model, settings);
    page.resize(1000, 590);
    chart::ChartWidget &widget = *page.chart();
    page.show();
    chart::ChartImage image(widget, model, settings, shared, dir.path(), locale);
    const double restoreMs = timeMs([&] { restorer.RestoreData(file); });
    widget.refresh();

    std::vector<double> frame, frameAfterReading, jpeg;
    for (int i = 0; i < 50; ++i)
        frame.push_back(timeMs([&] { widget.replot(QCustomPlot::rpImmediateRefresh); }));
    pipeline::PlotUpdater plot(model, recorder, settings, shared, clock, locale);
    for (int i = 0; i < 50; ++i) {
        {
            std::lock_guard lock(shared.ReadingLock);
            shared.reading.LeftText = "20.5";
            shared.reading.LeftValue = 20.5f;
            plot.PlotAndSave();
        }
        frameAfterReading.push_back(timeMs([&] {
            widget.refresh();
            widget.replot(QCustomPlot::rpImmediateRefresh);
        }));
    }
    for (int i = 0; i < 15; ++i)
        jpeg.push_back(timeMs([&] { image.Bitmap(image.chartImagePath()); }));

    // A drag to the left and back, 3 pixels per mouse move; each frame is the move with the
    // repaint it queues.
    QCoreApplication::processEvents();
    const QRect plotArea = widget.plotRect();
    const QPointF start(plotArea.center());
    auto send = [&widget](QEvent::Type type, QPointF at, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &e);
    };
    int replots = 0;
    QObject::connect(&widget, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    std::vector<double> pan;
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    QPointF at = start;
    for (int i = 0; i < 100; ++i) {
        at += QPointF(i < 50 ? 3 : -3, 0);
        pan.push_back(timeMs([&] {
            send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            QCoreApplication::processEvents();
        }));
    }
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

    std::printf("history                 %lld points (restore with widget %.1f ms)\n",
                static_cast<long long>(model.count(chart::SeriesId::Temperature)), restoreMs);
    std::printf("chart frame (7 days)    %.2f ms median, offscreen 1000x560\n", median(frame));
    std::printf("frame after a reading   %.2f ms median\n", median(frameAfterReading));
    std::printf("pan frame (3 px move)   %.2f ms median, %d repaints for %zu moves\n", median(pan),
                replots, pan.size());
    std::printf("Bitmap JPEG q100        %.2f ms median (%lld bytes)\n", median(jpeg),
                static_cast<long long>(QFileInfo(image.chartImagePath()).size()));
    std::printf("resident memory         %.1f MB with the history and the widget\n",
                residentKiB() / 1024.0);

    if (shots > 0 && shots + 1 < args.size()) {
        const QDir out(args.at(shots + 1));
        shared.reading.RssiText = "-67";
        // The crosshair over the middle of the plot.
        send(QEvent::MouseMove, QPointF(plotArea.center()), Qt::NoButton, Qt::NoButton);
        QCoreApplication::processEvents();
        page.grab().save(out.filePath("chart-crosshair.png"));
        // A drag to the right and upwards: older readings, a lower temperature scale.
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 20; ++i)
            send(QEvent::MouseMove, start + QPointF(10 * i, -4 * i), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(200, -80), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        page.grab().save(out.filePath("chart-after-pan.png"));
        chart::PageImageOutput output(page, shared, out.absolutePath());
        output.setFileNamePrompt(
            [&out](QWidget *, const QString &) { return out.filePath("saved-chart.png"); });
        output.save(chart::ImagePage::Chart);
        output.copy(chart::ImagePage::Chart);
        QFile::remove(out.filePath("chart1.jpg"));
        QFile::copy(image.chartImagePath(), out.filePath("chart1.jpg"));
        std::printf("screenshots in %s\n", qPrintable(out.absolutePath()));
    }
    return 0;
}
