/*
 * Holds the widget-free rules behind the chart image commands: which page's picture a command
 * uses, the toolbar hint wording, the RSSI text over the picture, the writer format chosen by
 * extension, and the printed rectangle. The window calls them with what it reads from its pages,
 * screen and printer.
 */
#include "chart/ImageCommands.h"

#include <QFileInfo>

#include <algorithm>

namespace kelvora::chart {

ImagePage imagePageFor(ActivePage active, ImagePage otherwise) {
    switch (active) {
    case ActivePage::Chart:
        return ImagePage::Chart;
    case ActivePage::Highchart:
        return ImagePage::Highchart;
    case ActivePage::Other:
        break;
    }
    // Other ends up in the caller's fallback, which may itself be None.
    return otherwise;
}

QString imageButtonHint(ImageButton button, ActivePage active, const QString &current) {
    const bool high = active == ActivePage::Highchart;
    switch (button) {
    case ImageButton::Save:
        // Only Save keeps the current hint on a non-chart page; Print and Copy use the chart
        // wording there.
        if (active == ActivePage::Other)
            return current;
        return high ? QStringLiteral("Save highchart image As...")
                    : QStringLiteral("Save chart image As...");
    case ImageButton::Print:
        return high ? QStringLiteral("Print highchart image to default printer")
                    : QStringLiteral("Print chart image to default printer");
    case ImageButton::Copy:
        return high ? QStringLiteral("Copy highchart image to clipboard")
                    : QStringLiteral("Copy chart image to clipboard");
    }
    return current;
}

std::optional<QString> signalOverlayText(const QString &rssiText) {
    bool ok = false;
    int rssi = rssiText.toInt(&ok);
    // -101 lies below the -100 cut-off, so a non-number such as "?" gives no text, like a signal
    // loss.
    if (!ok)
        rssi = -101;
    if (rssi < -100)
        return std::nullopt;
    return rssiText + QStringLiteral(" dBm");
}

const char *imageFormatFor(const QString &fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg"))
        return "JPEG";
    if (ext == QLatin1String("png"))
        return "PNG";
    if (ext == QLatin1String("bmp"))
        return "BMP";
    return nullptr;
}

QRect printRect(QSize image, int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY,
                QRect page) {
    // Integer division keeps whole dots per pixel: 600/96 gives 6 and 300/96 gives 3; a zero
    // screen dpi or a printer coarser than the screen gives 1.
    const int fx = std::max(1, screenDpiX > 0 ? printerDpiX / screenDpiX : 1);
    const int fy = std::max(1, screenDpiY > 0 ? printerDpiY / screenDpiY : 1);
    double w = static_cast<double>(fx) * image.width();
    double h = static_cast<double>(fy) * image.height();
    // Example: 1000x560 at factor 6 is 6000x3360; on a 4800x6600 page shrink is 0.8, giving
    // 4800x2688. An empty page skips the shrink.
    if (page.width() > 0 && page.height() > 0 && (w > page.width() || h > page.height())) {
        const double shrink = std::min(page.width() / w, page.height() / h);
        w *= shrink;
        h *= shrink;
    }
    return QRect(page.topLeft(), QSize(static_cast<int>(w), static_cast<int>(h)));
}

} // namespace kelvora::chart
