#pragma once
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace kelvora::chart {

// The rules of the chart image commands (save, print, copy) that need no widget: which page a
// command works on, the toolbar hints, the texts painted over the picture, the file format and
// the printed size.

/// The page of the main window that is active.
enum class ActivePage { Chart, Highchart, Other };
/// The page whose picture a command takes; None: the command does nothing.
enum class ImagePage { Chart, Highchart, None };

/// The chart page that is active, else `otherwise` (each command has its own fallback: the
/// toolbar's save does nothing on a settings page, its copy takes the highchart).
ImagePage imagePageFor(ActivePage active, ImagePage otherwise);

enum class ImageButton { Save, Print, Copy };
/// The toolbar button's hint on `active`; `current` is kept where the hint does not change.
QString imageButtonHint(ImageButton button, ActivePage active, const QString &current);

/// "-67 dBm" while the RSSI text is a number of at least -100; nothing after a signal loss
/// (-101) or before the first reading ("?").
std::optional<QString> signalOverlayText(const QString &rssiText);

/// The image format for a file name by its extension without regard to case: "JPEG", "PNG",
/// "BMP", or nullptr for any other name.
const char *imageFormatFor(const QString &fileName);

/// Where a picture of `image` screen pixels lands on the page: scaled by whole printer dots
/// per screen pixel (600 dpi over 96 gives 6), at least 1, at the page's top left; a picture
/// that would run off the printable `page` is shrunk to fit it, keeping its shape.
QRect printRect(QSize image, int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY,
                QRect page);

} // namespace kelvora::chart
