#pragma once
#include <QImage>
#include <QLocale>
#include <QObject>
#include <QSize>
#include <QTimer>

namespace kelvora::core {
class Settings;
struct SharedState;
} // namespace kelvora::core

namespace kelvora::chart {

class ChartModel;
class ChartWidget;

/// The chart image in the Web folder (`Bitmap`): the chart rendered offscreen with a few texts
/// on top, written as BMP, JPEG or PNG by the name's extension and replaced atomically so that a
/// browser never fetches half a file. Owns the one-minute timer `tmrBitmap`. GUI thread only.
class ChartImage : public QObject {
    Q_OBJECT
public:
    ChartImage(ChartWidget &chart, ChartModel &model, core::Settings &settings,
               core::SharedState &shared, QString webFolder, QLocale locale,
               QObject *parent = nullptr);

    // Renders and writes the image to `path` (its file name is lower-cased). Returns false when
    // declined (a request is being handled), the extension is unknown or a JPEG/PNG write fails;
    // throws std::runtime_error when a BMP cannot be written.
    bool Bitmap(const QString &path);
    // The chart with its overlays, as it would be written.
    QImage render();
    // The Web folder and the lower-cased text of edChartName.
    QString chartImagePath() const;

    // Starts the one-minute renders (after the start-up restore).
    void startRendering() { m_timer.start(); }
    // Size used while the chart has not been laid out on screen.
    void setOffscreenSize(QSize size) { m_offscreenSize = size; }

public Q_SLOTS:
    void tmrBitmapTimer();
    void edChartNameExit();
    // End of a complete restore: a fresh image, and the timer runs.
    void afterRestore();

Q_SIGNALS:
    void message(const QString &text);      // shown in a message box by the window
    void sampleWebPageNeeded();             // UpDateHTML, while cbSampleWeb is unchecked
    void generalError(const QString &text); // the application's general error report

private:
    void drawOverlays(QImage &image, const QRect &plot);

    ChartWidget &m_chart;
    ChartModel &m_model;
    core::Settings &m_settings;
    core::SharedState &m_shared;
    QString m_webFolder;
    QLocale m_locale;
    QTimer m_timer{this};
    QSize m_offscreenSize{1000, 560};
};

} // namespace kelvora::chart
