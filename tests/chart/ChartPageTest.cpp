// The chart page on the offscreen platform: dragging with the mouse, the crosshair read-out,
// set-point lines at an axis limit, gaps, and the page's pictures saved, printed and copied.
#include "chart/widgets/ChartPage.h"
#include "chart/ValueText.h"
#include "chart/widgets/ChartWidget.h"
#include "chart/widgets/PageImageOutput.h"
#include "pipeline/PipelineRig.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>

using namespace kelvora;
using chart::AxisRange;
using chart::SeriesId;
using core::Key;

namespace {
// Adds a visible chart page to the pipeline rig. The base rig's model, settings, shared data and
// directory are built before this struct's members. The fields then initialise in declaration
// order: page, chart, output.
struct PageRig : test::PipelineRig {
    // The chart reference binds to the widget that the page owns, so page must stay declared
    // before chart. If the fields were reordered, chart would bind to a page that does not exist
    // yet.
    PageRig() : page(model, settings), chart(*page.chart()), output(page, shared, dir.path()) {
        // These axis names are the labels the read-out checks expect, as in " Temp: " and " Volts:
        // 3.90".
        settings.set(Key::edLeftAxis, "Temp");
        settings.set(Key::edRightAxis, "Volts");
        // A fixed 1000 by 590 size keeps the plot geometry the same on every run. Showing the page
        // lets isVisible() return true for child widgets such as the read-out panel and the copied
        // note.
        page.resize(1000, 590);
        page.show();
        recorder.setSyncToDisk(false);
    }
    // Each reading's temperature is 10 + (i % 40) / 4.0, so the values climb in 0.25 steps and
    // repeat every 40 readings. For example, i = 5 gives 11.25 and i = 45 gives 11.25 again. The
    // clock moves 300 seconds after each reading, so the points are evenly spaced with no gaps.
    void readings(int n) {
        for (int i = 0; i < n; ++i) {
            reading(QString::number(10 + (i % 40) / 4.0), "3.9");
            clock.advanceSecs(300);
        }
        // The page settles once after the whole batch, not after each reading.
        settle();
    }
    // Pending events are processed first, then the plot is redrawn at once. This way plotRect,
    // coordToPixel and toPixmap reflect the newest data before a test measures pixels.
    void settle() {
        QCoreApplication::processEvents();
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
    // The event carries both a local and a global position and is delivered synchronously with
    // sendEvent, so its effect is visible when this returns. button is the button that changed;
    // buttons is the state after the event.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, at, chart.mapToGlobal(at), button, buttons, mods);
        QCoreApplication::sendEvent(&chart, &e);
    }
    // A move changes no button, so only the held buttons and modifiers are passed on.
    void move(QPointF at, Qt::MouseButtons buttons = Qt::NoButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseMove, at, Qt::NoButton, buttons, mods);
    }
    chart::ChartPage page;
    chart::ChartWidget &chart;
    chart::PageImageOutput output;
};

// The area is first clipped to the image, so bands that start above the plot or run past its edge
// never read outside the picture. QRect bounds are inclusive: QRect(0, 0, 3, 2) covers 6 pixels. A
// pixel counts only on an exact colour match.
int countColour(const QImage &img, QRect area, QColor colour) {
    int n = 0;
    area &= img.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += QColor(img.pixel(x, y)) == colour;
    return n;
}

// A file that cannot be opened yields an empty array, so later content checks fail instead of
// stopping the test.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(ChartPage, MouseDragPansStretchesAndEndsAtThePlotEdge) {
    PageRig rig;
    rig.readings(400);
    const QRect plot = rig.chart.plotRect();
    const AxisRange before = rig.model.bottomAxis();
    const QPointF start = plot.center();
    // perPixel is the number of axis units per pixel of width. The drag checks below use it to
    // turn a pixel offset into an expected change in the axis.
    const double perPixel = (before.max - before.min) / rig.chart.xAxis->axisRect()->width();

    rig.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(rig.chart.chartCursor(), chart::ChartCursor::DragHand);
    rig.move(start + QPointF(30, 0), Qt::LeftButton); // to the right: into the past
    const AxisRange after = rig.model.bottomAxis();
    // The 2-pixel tolerance allows for pixel rounding. The span check on the next line shows that
    // a plain drag shifts the window without resizing it.
    EXPECT_NEAR(after.min, before.min - 30 * perPixel, 2 * perPixel);
    EXPECT_NEAR(after.max - after.min, before.max - before.min, 1e-9);
    EXPECT_EQ(rig.model.rightAxis(), (AxisRange{2.8, 4.5}));
    EXPECT_FALSE(rig.chart.readoutPanel()->isVisible()) << "no read-out while dragging";
    // Leaving the plot ends the pan; coming back with the button still down moves nothing.
    rig.move(QPointF(plot.right() + 5, start.y()), Qt::LeftButton);
    const AxisRange outside = rig.model.bottomAxis();
    rig.move(start, Qt::LeftButton);
    EXPECT_EQ(rig.model.bottomAxis(), outside);
    rig.mouse(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rig.chart.chartCursor(), chart::ChartCursor::Arrow);

    // Shift: the stretch cursor, and only the maximum of the temperature scale moves.
    const AxisRange left = rig.model.leftAxis();
    rig.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(rig.chart.chartCursor(), chart::ChartCursor::Stretch);
    rig.move(start + QPointF(0, 40), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(rig.model.leftAxis().min, left.min);
    EXPECT_GT(rig.model.leftAxis().max, left.max) << "dragging down raises the maximum";
    rig.mouse(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);

    // The wheel never scrolls.
    const AxisRange still = rig.model.bottomAxis();
    // angleDelta (0, 120) is one wheel notch. The bottom axis must stay where it was.
    QWheelEvent wheel(start, rig.chart.mapToGlobal(start), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&rig.chart, &wheel);
    EXPECT_EQ(rig.model.bottomAxis(), still);

    // ">|" and "|<" from the page's buttons.
    rig.page.resetButton()->click();
    // With 400 readings the newest index is 399. The reset places it at the window's maximum: 399
    // - 287 = 112. Rewind then returns to 0..288.
    EXPECT_EQ(rig.model.bottomAxis(), (AxisRange{112, 399}));
    rig.page.rewindButton()->click();
    EXPECT_EQ(rig.model.bottomAxis(), (AxisRange{0, 288}));
}

TEST(ChartPage, CrosshairReadoutAndItsHideRules) {
    PageRig rig;
    rig.readings(3);
    const QRect plot = rig.chart.plotRect();
    rig.move(plot.center());
    // With only three readings, no crosshair appears even with the pointer in the middle of the
    // plot.
    EXPECT_FALSE(rig.chart.readoutPanel()->isVisible()) << "3 points or fewer: no crosshair";

    rig.readings(97); // 100 points in the window 0..288
    const double x100 = rig.chart.xAxis->coordToPixel(50.0);
    // The pointer sits 2 pixels right of the pixel for coordinate 50. The crosshair is drawn 2
    // pixels left of the pointer, so the point read is taken from that line's position.
    const QPointF over(std::round(x100) + 2, plot.center().y());
    rig.move(over);
    ASSERT_TRUE(rig.chart.readoutPanel()->isVisible());
    EXPECT_TRUE(rig.chart.crosshair()->isVisible());
    // The line sits 2 pixels left of the pointer; the point read is the first right of it.
    const auto r = rig.chart.navigation().readoutAt(rig.chart.xAxis->pixelToCoord(over.x() - 2));
    // The expected text comes from the same formatter, using the temperature at the read index,
    // one decimal and the chart's locale. This ties the label to the index that readoutAt picks.
    EXPECT_EQ(rig.chart.leftReadout()->text(),
              chart::crosshairLine("Temp", rig.model.value(SeriesId::Temperature, r.index), 1,
                                   rig.chart.locale()));
    EXPECT_TRUE(rig.chart.leftReadout()->text().startsWith(" Temp: "));
    EXPECT_TRUE(rig.chart.rightReadout()->text().startsWith(" Volts: 3.90"));
    // The crosshair is one pixel wide and spans the full plot height.
    EXPECT_EQ(rig.chart.crosshair()->geometry(),
              QRect(int(over.x()) - 2, plot.top(), 1, plot.height()));
    EXPECT_LE(rig.chart.readoutPanel()->width(), 160);

    // Right of the newest point, outside the plot, or with the button down: hidden.
    rig.move(QPointF(rig.chart.xAxis->coordToPixel(99.0) + 6, plot.center().y()));
    EXPECT_FALSE(rig.chart.readoutPanel()->isVisible());
    rig.move(QPointF(plot.center().x(), plot.bottom() + 10));
    EXPECT_FALSE(rig.chart.readoutPanel()->isVisible());
    rig.move(over);
    EXPECT_TRUE(rig.chart.readoutPanel()->isVisible());
    // A Leave event hides the panel even though the last move was over a point.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&rig.chart, &leave);
    EXPECT_FALSE(rig.chart.readoutPanel()->isVisible());
}

TEST(ChartPage, SetPointAtTheAxisLimitAndGapsStayVisible) {
    PageRig rig;
    // 25.0 equals the left axis maximum from the model setup, so the set-point line falls on the
    // plot's top edge.
    rig.settings.set(Key::edHigh, "25.0"); // the left maximum
    rig.settings.set(Key::cbHigh, true);
    rig.readings(50);
    // Added to the 300 seconds already advanced after the 50th reading, this makes a gap of 3900
    // seconds between indices 49 and 50.
    rig.clock.advanceSecs(3600); // the computer was off for an hour
    rig.readings(50);
    const QImage img = rig.chart.toPixmap().toImage();
    const QRect plot = rig.chart.plotRect();
    const int lineEnd = static_cast<int>(rig.chart.xAxis->coordToPixel(99.0));
    // The band runs from one pixel above the plot top and is 3 pixels high. More than nine tenths
    // of its length must be blue.
    EXPECT_GT(countColour(img, QRect(plot.left() + 2, plot.top() - 1, lineEnd - plot.left(), 3),
                          QColor(Qt::blue)),
              (lineEnd - plot.left()) * 9 / 10)
        << "the high set-point line shows along the plot's top edge";

    // The temperature line has no pixel between the two readings either side of the gap.
    const int xGapA = static_cast<int>(rig.chart.xAxis->coordToPixel(49.0));
    const int xGapB = static_cast<int>(rig.chart.xAxis->coordToPixel(50.0));
    // At least 3 pixels between the two points are needed, so the band checked below is not empty.
    ASSERT_GT(xGapB - xGapA, 2);
    // The band leaves out 3 pixels at the top and bottom, so the blue set-point line along the top
    // edge is not counted as line drawn across the gap.
    EXPECT_EQ(countColour(img,
                          QRect(xGapA + 1, plot.top() + 3, xGapB - xGapA - 1, plot.height() - 6),
                          QColor(Qt::blue)),
              0);
}

TEST(ChartPage, DaysBoxKeepsItsRangeAndAnEmptyBoxMeansOne) {
    PageRig rig;
    QSpinBox *days = rig.page.daysBox();
    EXPECT_EQ(days->maximum(), 7);
    days->setValue(3);
    EXPECT_EQ(rig.settings.spChartDays(), 3);
    EXPECT_EQ(rig.page.dayLabel()->text(), "days");
    EXPECT_EQ(rig.page.daysText(), "Chart for 3 days");
    // Clearing the box gives the value 1. Settings and the singular label follow.
    days->clear();
    EXPECT_EQ(days->value(), 1);
    EXPECT_EQ(rig.settings.spChartDays(), 1);
    EXPECT_EQ(rig.page.dayLabel()->text(), "day");
}

TEST(PageImageOutput, SavesByExtensionWithItsOverlays) {
    PageRig rig;
    rig.readings(300);
    QString answer;
    QString askedFolder;
    // The prompt stub records the folder it is offered and returns the current answer. An empty
    // answer acts as a cancelled dialog.
    rig.output.setFileNamePrompt([&](QWidget *, const QString &folder) {
        askedFolder = folder;
        return answer;
    });
    const QSize panel = rig.page.chartPanel()->size();
    struct Case {
        const char *name;
        const char *format; // nullptr: nothing written
    };
    const Case cases[] = {
        {"a.png", "png"}, {"b.JPG", "jpeg"}, {"c.bmp", "bmp"}, {"d.gif", nullptr}, {"", nullptr}};
    for (const Case &c : cases) {
        // An empty case name gives an empty answer, which is the cancel case.
        answer = *c.name ? QDir(rig.dir.path()).filePath(c.name) : QString();
        rig.output.save(chart::ImagePage::Chart);
        if (!c.format) {
            if (!answer.isEmpty()) {
                EXPECT_FALSE(QFile::exists(answer)) << c.name;
            }
            continue;
        }
        QImageReader reader(answer);
        // QImageReader reports lower-case format names. The size check shows that the whole chart
        // panel is saved, not just the plot.
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.name;
        EXPECT_EQ(reader.size(), panel) << c.name;
    }
    EXPECT_EQ(askedFolder, rig.dir.path());

    // JPEG at quality 100: larger than the same picture at the encoder's default.
    const QImage picture =
        rig.output.capture(chart::ImagePage::Chart, chart::PageImageOutput::Command::Save);
    QByteArray q75;
    QBuffer buf(&q75);
    buf.open(QIODevice::WriteOnly);
    picture.save(&buf, "JPEG", 75);
    // The saved b.JPG must be more than 1.5 times the size of the same picture encoded at quality
    // 75.
    EXPECT_GT(QFileInfo(QDir(rig.dir.path()).filePath("b.JPG")).size(), q75.size() * 3 / 2);

    // The days text replaces the "Chart for" box: grey text on the chart's white.
    const QRect plot = rig.chart.plotRect();
    const QPoint pl = rig.chart.mapTo(rig.page.chartPanel(), plot.topLeft());
    const QRect daysArea(pl.x() + 5, rig.chart.y() + 16, 155, 23);
    int grey = 0;
    for (int y = daysArea.top(); y <= daysArea.bottom(); ++y)
        for (int x = daysArea.left(); x <= daysArea.right(); ++x) {
            const QColor c(picture.pixel(x, y));
            // Only pixels with equal red, green and blue from 128 to 249 count as grey. This
            // leaves out both the white background and black.
            grey +=
                c.red() == c.green() && c.green() == c.blue() && c.red() >= 128 && c.red() < 250;
        }
    EXPECT_GT(grey, 20) << "grey text";
    EXPECT_EQ(countColour(picture, daysArea, QColor(Qt::black)), 0) << "the box is covered";

    // A PNG that cannot be written is reported; a JPEG one is not.
    QSignalSpy errors(&rig.output, &chart::PageImageOutput::generalError);
    // Both paths point into a folder that does not exist, so both writes fail. Only the PNG
    // failure emits generalError.
    rig.output.writeImage(picture, rig.dir.filePath("missing/x.jpg"));
    EXPECT_EQ(errors.count(), 0);
    rig.output.writeImage(picture, rig.dir.filePath("missing/x.png"));
    EXPECT_EQ(errors.count(), 1);
}

TEST(PageImageOutput, SignalTextOnPrintAndCopyOnly) {
    PageRig rig;
    rig.readings(10);
    const QRect plot = rig.chart.plotRect();
    const QPoint pl = rig.chart.mapTo(rig.page.chartPanel(), plot.topLeft());
    // The area lies 20 pixels above the plot, 100 pixels in from its right edge. Black pixels
    // there mean the signal text was drawn.
    const QRect signalArea(pl.x() + plot.width() - 1 - 100, pl.y() - 20, 60, 14);
    using Command = chart::PageImageOutput::Command;
    struct Case {
        const char *rssi;
        Command command;
        bool text;
    };
    const Case cases[] = {{"-67", Command::Copy, true},   {"-67", Command::Print, true},
                          {"-67", Command::Save, false},  {"-67", Command::PrintSetup, false},
                          {"-101", Command::Copy, false}, {"?", Command::Print, false}};
    for (const Case &c : cases) {
        // The signal text is set before each capture, so each case shows only the overlay for its
        // own value and command.
        rig.shared.reading.RssiText = c.rssi;
        const QImage img = rig.output.capture(chart::ImagePage::Chart, c.command);
        EXPECT_EQ(countColour(img, signalArea, QColor(Qt::black)) > 0, c.text)
            << c.rssi << " command " << static_cast<int>(c.command);
    }
}

TEST(PageImageOutput, PrintsOnePageToAPdfPrinter) {
    PageRig rig;
    rig.readings(50);
    const QString pdf = rig.dir.filePath("chart.pdf");
    rig.output.setPrinterFactory([pdf] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    });
    QSignalSpy errors(&rig.output, &chart::PageImageOutput::generalError);
    rig.output.print(chart::ImagePage::Chart);
    EXPECT_EQ(errors.count(), 0);
    const QByteArray bytes = readAll(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // Page objects are counted as "/Type /Page" followed by a newline, a carriage return or a
    // space, so "/Type /Pages" is not counted.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                  bytes.count("/Type /Page "),
              1)
        << "one page";
    const QSize panel = rig.page.chartPanel()->size();
    EXPECT_TRUE(bytes.contains("/Subtype /Image")) << "the picture is on it";
    // The embedded image's width equals the panel's width in pixels.
    EXPECT_TRUE(bytes.contains(QByteArray("/Width ") + QByteArray::number(panel.width())));

    // Print Setup: cancelled prints nothing; confirmed prints the same way.
    QFile::remove(pdf);
    // These stubs return false for a cancelled dialog and true for a confirmed one.
    rig.output.setPrintDialog([](QPrinter &, QWidget *) { return false; });
    rig.output.printSetup(chart::ImagePage::Chart);
    EXPECT_FALSE(QFile::exists(pdf));
    rig.output.setPrintDialog([](QPrinter &, QWidget *) { return true; });
    rig.output.printSetup(chart::ImagePage::Chart);
    EXPECT_TRUE(readAll(pdf).contains("/Subtype /Image"));
}

TEST(PageImageOutput, CopyPutsThePictureOnTheClipboardAndShowsTheNote) {
    PageRig rig;
    rig.readings(20);
    QSignalSpy shown(&rig.output, &chart::PageImageOutput::copiedNoteShown);
    rig.output.copy(chart::ImagePage::Chart);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), rig.page.chartPanel()->size());
    QLabel *note = rig.page.copiedNote();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Chart image copied to clipboard");
    EXPECT_EQ(note->size(), QSize(221, 37));
    const QWidget *panel = rig.page.chartPanel();
    // The note is centred on the panel horizontally and sits 100 pixels below its top. With
    // integer division, 221 / 2 is 110.
    EXPECT_EQ(note->pos(), QPoint(panel->x() + panel->width() / 2 - 221 / 2, panel->y() + 100));
    EXPECT_EQ(shown.count(), 1);

    // Without a highchart panel, its commands do nothing.
    QGuiApplication::clipboard()->clear();
    rig.output.copy(chart::ImagePage::Highchart);
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    // Any widget serves as the highchart page's panel.
    QWidget other(&rig.page);
    other.setGeometry(0, 0, 300, 200);
    QLabel otherNote(&rig.page);
    // Once any widget is set as the highchart panel, copying uses its 300 by 200 size and shows
    // the note given with it.
    rig.output.setHighchartPanel(&other, &otherNote);
    rig.output.copy(chart::ImagePage::Highchart);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(300, 200));
    EXPECT_TRUE(otherNote.isVisible());
}
