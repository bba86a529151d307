/*
 * Produces pictures of the live chart page or the highchart page and sends them to a file, a
 * printer or the clipboard. capture finds the page's panel, replots the live chart so the grab is
 * current, grabs the panel as RGB32 and lets paintOverlays paint the command's texts, placed from
 * the live chart's plot rectangle. The file prompt, print dialog and printer come from replaceable
 * std::function members, which default to Qt dialogs and a high-resolution printer. Write and
 * print failures are reported through generalError, and a copy shows the page's copied note.
 */
#include "chart/widgets/PageImageOutput.h"

#include "chart/widgets/ChartPage.h"
#include "chart/widgets/ChartWidget.h"
#include "core/AtomicFile.h"
#include "core/SharedState.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace kelvora::chart {

namespace {
// Text with its top left corner at (x, y).
void textAt(QPainter &p, int x, int y, const QString &text) {
    // drawText takes a baseline, so adding the ascent puts the text's top at y.
    p.drawText(x, y + p.fontMetrics().ascent(), text);
}

QString askFileName(QWidget *parent, const QString &folder) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SavePictureDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(folder);
    // A name typed without an extension gets .png.
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setNameFilters({QStringLiteral("Portable Network Graphics (*.png)"),
                           QStringLiteral("JPEG Image File (*.jpg)"),
                           QStringLiteral("Bitmaps (*.bmp)")});
    // Cancelling, or accepting with no file, gives an empty name, which save treats as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool showPrintDialog(QPrinter &printer, QWidget *parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

PageImageOutput::PageImageOutput(ChartPage &chartPage, core::SharedState &shared, QString webFolder,
                                 QObject *parent)
    : QObject(parent), m_chartPage(chartPage), m_shared(shared), m_webFolder(std::move(webFolder)),
      m_askFileName(askFileName), m_printDialog(showPrintDialog),
      m_newPrinter([] { return std::make_unique<QPrinter>(QPrinter::HighResolution); }) {}

PageImageOutput::~PageImageOutput() = default;

void PageImageOutput::setHighchartPanel(QWidget *panel, QLabel *copiedNote) {
    m_highchartPanel = panel;
    m_highchartNote = copiedNote;
}

// None gives null, and so does an unset or deleted highchart panel, because a QPointer becomes
// null when its widget is destroyed.
QWidget *PageImageOutput::panelOf(ImagePage page) const {
    switch (page) {
    case ImagePage::Chart:
        return m_chartPage.chartPanel();
    case ImagePage::Highchart:
        return m_highchartPanel.data();
    case ImagePage::None:
        break;
    }
    return nullptr;
}

QImage PageImageOutput::capture(ImagePage page, Command command) {
    QWidget *panel = panelOf(page);
    if (!panel)
        return {};
    if (page == ImagePage::Chart)
        m_chartPage.chart()->replot(QCustomPlot::rpImmediateRefresh); // no stale frame
    // Converted to RGB32, an opaque format, before the overlays are painted on it.
    QImage image = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    paintOverlays(image, page, command);
    return image;
}

void PageImageOutput::paintOverlays(QImage &image, ImagePage page, Command command) const {
    // Print-setup pictures get no overlays.
    if (command == Command::PrintSetup)
        return;
    // The live chart's plot edges and its top within its panel place the texts on both pages.
    ChartWidget *chart = m_chartPage.chart();
    const QRect plot = chart->plotRect();
    // mapTo requires chartPanel to be an ancestor of the chart widget.
    const QPoint topLeft = chart->mapTo(m_chartPage.chartPanel(), plot.topLeft());
    const int pl = topLeft.x();
    const int pt = topLeft.y();
    // pr is the plot's last pixel column; ct is the chart's top within its parent widget.
    const int pr = pl + plot.width() - 1;
    const int ct = chart->y();
    const QColor chartColour(Qt::white); // the live chart's background

    QPainter p(&image);
    QFont font = chart->font();
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    // Example: pl 60 and ct 0 give a box from (65, 16) to (219, 38).
    const QRect daysBox(QPoint(pl + 5, ct + 16), QPoint(pl + 160 - 1, ct + 39 - 1));
    const bool chartPage = page == ImagePage::Chart;

    // A saved picture gets no signal text. On the chart page the days box is repainted with the
    // days text in 8-point grey; on the highchart page a smaller box is only blanked.
    if (command == Command::Save) {
        p.setBackground(chartColour);
        if (chartPage) {
            p.fillRect(daysBox, chartColour);
            QFont grey = font;
            grey.setPointSize(8);
            grey.setBold(false);
            p.setFont(grey);
            p.setPen(QColor(128, 128, 128));
            textAt(p, pl + 35, ct + 20, m_chartPage.daysText());
        } else {
            p.fillRect(QRect(QPoint(pl + 100, ct + 18), QPoint(pl + 129 - 1, ct + 37 - 1)),
                       chartColour);
        }
        return;
    }
    // For print and copy, the days text is drawn in the chart's font, in black on white.
    if (chartPage) {
        p.fillRect(daysBox, Qt::white);
        textAt(p, pl + 35, ct + 20, m_chartPage.daysText());
    }
    // Drawn only when signalOverlayText yields a text: 100 pixels left of the plot's right edge
    // and 20 pixels above the plot top, or 10 pixels for a copy of the highchart page.
    if (const auto signal = signalOverlayText(m_shared.reading.RssiText)) {
        const int y = !chartPage && command == Command::Copy ? pt - 10 : pt - 20;
        textAt(p, pr - 100, y, *signal);
    }
}

void PageImageOutput::save(ImagePage page) {
    const QImage image = capture(page, Command::Save);
    if (image.isNull())
        return;
    // The prompt starts in the web folder; an empty name writes nothing.
    const QString name = m_askFileName(m_chartPage.window(), m_webFolder);
    if (!name.isEmpty())
        writeImage(image, name);
}

void PageImageOutput::writeImage(const QImage &image, const QString &fileName) {
    // A name whose extension imageFormatFor does not map writes nothing.
    const char *format = imageFormatFor(fileName);
    if (!format)
        return;
    const bool jpeg = qstrcmp(format, "JPEG") == 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoded into memory first, so writeFileAtomically is handed the bytes only after encoding
    // has succeeded.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (jpeg)
        writer.setQuality(100);
    QString error;
    if (writer.write(image) && core::writeFileAtomically(fileName, bytes, &error))
        return;
    // The message uses the file error if writeFileAtomically gave one, and the image writer's
    // error otherwise.
    if (!jpeg)
        Q_EMIT generalError(QStringLiteral("Cannot write %1: %2")
                                .arg(fileName, error.isEmpty() ? writer.errorString() : error));
}

void PageImageOutput::print(ImagePage page) {
    const QImage image = capture(page, Command::Print);
    if (image.isNull())
        return;
    // Goes straight to a fresh printer from the factory, without a dialog.
    std::unique_ptr<QPrinter> printer = m_newPrinter();
    printImage(image, *printer);
}

void PageImageOutput::printSetup(ImagePage page) {
    const QImage image = capture(page, Command::PrintSetup);
    if (image.isNull())
        return;
    std::unique_ptr<QPrinter> printer = m_newPrinter();
    // The dialog configures this printer, and printing happens only if it is accepted.
    if (m_printDialog(*printer, m_chartPage.window()))
        printImage(image, *printer);
}

void PageImageOutput::printImage(const QImage &image, QPrinter &printer) {
    QPainter p;
    // The message names the output file if one is set, otherwise the printer name, and says there
    // is no printer when both are empty.
    if (!p.begin(&printer)) {
        Q_EMIT generalError(printer.printerName().isEmpty() && printer.outputFileName().isEmpty()
                                ? QStringLiteral("Printing failed: there is no printer")
                                : QStringLiteral("Printing failed on %1")
                                      .arg(printer.outputFileName().isEmpty()
                                               ? printer.printerName()
                                               : printer.outputFileName()));
        return;
    }
    const QWidget *screen = m_chartPage.chartPanel();
    // The target comes from the image size, both pairs of resolutions and the page rectangle; the
    // screen resolution is read from the chart panel.
    const QRect target =
        printRect(image.size(), printer.logicalDpiX(), printer.logicalDpiY(), screen->logicalDpiX(),
                  screen->logicalDpiY(), QRect(0, 0, printer.width(), printer.height()));
    // Smooth filtering is used when the image is scaled to the target.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
    // A failure at the end of the job is also reported.
    if (!p.end())
        Q_EMIT generalError(QStringLiteral("Printing failed"));
}

void PageImageOutput::copy(ImagePage page) {
    const QImage image = capture(page, Command::Copy);
    if (image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(image);
    showCopiedNote(page);
}

void PageImageOutput::showCopiedNote(ImagePage page) {
    QWidget *panel = panelOf(page);
    QLabel *note = page == ImagePage::Chart ? m_chartPage.copiedNote() : m_highchartNote.data();
    if (!panel || !note)
        return;
    // Centred over the panel, 100 pixels below its top, in the note's parent's coordinates.
    const QPoint panelTopLeft =
        note->parentWidget()->mapFromGlobal(panel->mapToGlobal(QPoint(0, 0)));
    note->resize(221, 37);
    // Example: a panel 800 wide at x 0 puts the 221-wide note at x 290.
    note->move(panelTopLeft.x() + panel->width() / 2 - note->width() / 2, panelTopLeft.y() + 100);
    note->raise();
    note->show();
    // Emitted only after the note is visible.
    Q_EMIT copiedNoteShown();
}

} // namespace kelvora::chart
