/*
 * Produces the chart picture in the Web folder. render sizes an unseen chart, replots and grabs
 * it; drawOverlays then paints the days caption, RSSI, no-data note and, past one page of history,
 * the latest values. Bitmap encodes by extension and replaces the file in one step. It is called
 * from the one-minute timer, from leaving the name box, and from the end of a restore, which also
 * starts the timer. Bitmap declines while ServerBusy is above zero.
 */
#include "chart/widgets/ChartImage.h"

#include "chart/ChartModel.h"
#include "chart/ValueText.h"
#include "chart/widgets/ChartWidget.h"
#include "core/AtomicFile.h"
#include "core/Settings.h"
#include "core/SharedState.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <mutex>
#include <stdexcept>

namespace kelvora::chart {

namespace {
constexpr int ChartLeft = 1; // the chart's place in its container on screen
constexpr int ChartTop = 1;
const QColor SkyBlue(166, 202, 240);
const QColor TextBackground(255, 248, 220);

// Lower-cases only the file name: "Web/Chart.PNG" becomes "Web/chart.png", and a bare "Chart.PNG"
// stays bare as "chart.png" without gaining a "./" prefix.
QString lowerFileName(const QString &path) {
    const QFileInfo info(path);
    const QString dir = info.path();
    return (dir == QLatin1String(".") && !path.startsWith(QLatin1String("./"))
                ? QString()
                : dir + QLatin1Char('/')) +
           info.fileName().toLower();
}

// Text written with its top-left corner at (x, y).
void textAt(QPainter &p, int x, int y, const QString &text) {
    // drawText takes a baseline, so the ascent is added to place the top edge at y.
    if (!text.isEmpty())
        p.drawText(x, y + p.fontMetrics().ascent(), text);
}
} // namespace

ChartImage::ChartImage(ChartWidget &chart, ChartModel &model, core::Settings &settings,
                       core::SharedState &shared, QString webFolder, QLocale locale,
                       QObject *parent)
    : QObject(parent), m_chart(chart), m_model(model), m_settings(settings), m_shared(shared),
      m_webFolder(std::move(webFolder)), m_locale(std::move(locale)) {
    m_timer.setObjectName(QStringLiteral("tmrBitmap"));
    m_timer.setInterval(60000);
    connect(&m_timer, &QTimer::timeout, this, &ChartImage::tmrBitmapTimer);
}

QString ChartImage::chartImagePath() const {
    return m_webFolder + QLatin1Char('/') + m_settings.edChartName().toLower();
}

QImage ChartImage::render() {
    // A chart that was never laid out on screen gets a sensible size; otherwise the image shows
    // it as it is on screen (also while the window sits in the tray).
    if (!m_chart.isVisible() && (m_chart.width() < 300 || m_chart.height() < 200))
        m_chart.resize(m_offscreenSize);
    m_chart.refresh();
    m_chart.replot(QCustomPlot::rpImmediateRefresh);
    QImage image = m_chart.toPixmap().toImage().convertToFormat(QImage::Format_RGB32);
    drawOverlays(image, m_chart.plotRect());
    return image;
}

void ChartImage::drawOverlays(QImage &image, const QRect &plot) {
    QPainter p(&image);
    QFont font = m_chart.font();
    font.setPointSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    const int days = m_settings.spChartDays();
    textAt(p, ChartLeft + 100, ChartTop + 25,
           QStringLiteral("Chart for %1%2").arg(days).arg(days <= 1 ? " day" : " days"));

    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(TextBackground);
    bool ok = false;
    int rssi = m_shared.reading.RssiText.toInt(&ok);
    // A non-numeric RSSI counts as -101, below the cut-off, so no RSSI text is drawn then.
    if (!ok)
        rssi = -101;
    if (rssi >= -100)
        textAt(p, plot.right() - 220, ChartTop + 10,
               QStringLiteral("RSSI ") + m_shared.reading.RssiText + QStringLiteral(" dBm"));
    p.setPen(Qt::red);
    textAt(p, plot.left() + 100, plot.top() + 5, m_shared.NoDataText);

    // Drawn only once the temperature series holds more points than pagePoints. The dotted line
    // runs 8 pixels inside the plot's right edge.
    if (m_model.count(SeriesId::Temperature) > m_model.pagePoints()) {
        const int x = ChartLeft + m_chart.width() - 190;
        p.setPen(Qt::blue);
        textAt(p, x, ChartTop + 10,
               m_settings.edLeftAxis() + QLatin1Char(' ') +
                   threeDigitText(m_model.lastValue(SeriesId::Temperature), 1, m_locale) +
                   QStringLiteral("  "));
        p.setPen(Qt::red);
        textAt(p, x, ChartTop + 24,
               m_settings.edRightAxis() + QLatin1Char(' ') +
                   threeDigitText(m_model.lastValue(SeriesId::Battery), 2, m_locale) +
                   QString(10, QLatin1Char(' ')));
        p.setPen(QPen(SkyBlue, 1, Qt::DotLine));
        p.drawLine(plot.right() - 8, plot.top() - 15, plot.right() - 8, plot.bottom());
    }
}

bool ChartImage::Bitmap(const QString &path) {
    if (m_shared.ServerBusy.load() > 0)
        return false;
    const QString target = lowerFileName(path);
    const QString ext = QFileInfo(target).suffix();
    // The extension is already lower-case from lowerFileName, so "Chart.JPG" maps to JPEG.
    const char *format = ext == QLatin1String("bmp")   ? "BMP"
                         : ext == QLatin1String("jpg") ? "JPEG"
                         : ext == QLatin1String("png") ? "PNG"
                                                       : nullptr;
    if (!format)
        return false;
    const QImage image = render();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (ext == QLatin1String("jpg"))
        writer.setQuality(100);
    QString error;
    // The image is encoded into memory first, so the target is touched only by the atomic write
    // and never when encoding fails.
    const bool ok = writer.write(image) && core::writeFileAtomically(target, bytes, &error);
    // Only a BMP failure throws; its message prefers the file error and falls back to the
    // writer's.
    if (!ok && ext == QLatin1String("bmp"))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                     .arg(target, error.isEmpty() ? writer.errorString() : error)
                                     .toStdString());
    return ok;
}

void ChartImage::tmrBitmapTimer() {
    if (m_shared.ServerBusy.load() > 0)
        return;
    // ReadingLock is held across render and write, the span in which the overlay reads
    // m_shared.reading.
    std::lock_guard lock(m_shared.ReadingLock);
    try {
        Bitmap(chartImagePath());
    } catch (const std::exception &e) {
        Q_EMIT generalError(QString::fromStdString(e.what()));
    }
}

void ChartImage::edChartNameExit() {
    const QString name = m_settings.edChartName();
    const QString lower = name.toLower();
    // The extension runs from the last dot: "chart.PNG" gives ".png", and "chart" gives none.
    const int dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : lower.mid(dot);
    if (ext != QLatin1String(".jpg") && ext != QLatin1String(".png") &&
        ext != QLatin1String(".bmp")) {
        Q_EMIT message(QStringLiteral("Chart file extension must be '.jpg, .png or .bmp'"));
        // A bad extension is cut off and stored, so "chart.gif" becomes "chart"; a dotless name
        // stays as it is. Nothing is written in either case.
        if (dot >= 0)
            m_settings.set(core::Key::edChartName, name.left(dot));
        return;
    }
    try {
        Bitmap(chartImagePath());
    } catch (const std::exception &e) {
        Q_EMIT generalError(QString::fromStdString(e.what()));
    }
    if (!m_settings.cbSampleWeb())
        Q_EMIT sampleWebPageNeeded();
}

void ChartImage::afterRestore() {
    try {
        Bitmap(chartImagePath());
    } catch (const std::exception &e) {
        Q_EMIT generalError(QString::fromStdString(e.what()));
    }
    // start() restarts a running timer, so the next tick comes a full minute after this fresh
    // image.
    m_timer.start();
}

} // namespace kelvora::chart
