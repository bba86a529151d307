#pragma once
#include "chart/ChartData.h"
#include "chart/ChartNavigation.h"

#include <qcustomplot.h>

#include <memory>
#include <vector>

namespace kelvora::core {
class Settings;
}

namespace kelvora::chart {

class ChartModel;
class PointLabelTicker;

/// Kinds of mouse cursor over the chart (the drag hand and the vertical stretch).
enum class ChartCursor { Arrow = 0, DragHand = 1, Stretch = 2 };

/// The live chart `Chart1`: shows the chart model with two value axes, the x labels of Series5
/// (day and month labels in maroon), the set-point lines of the checked alarms and the optional
/// vertical grid. Lives on the GUI thread; it reads the model under the model's own lock and
/// holds only the points of the visible window, so a frame costs the same for a day of history
/// as for five years. The user's panning goes through ChartNavigation into the model; the
/// crosshair (`Panel15`) and its read-out (`Panel14` with `Label40` and `Label44`) are child
/// widgets, so a picture of the page shows them as the user sees them.
class ChartWidget : public QCustomPlot {
    Q_OBJECT
public:
    ChartWidget(ChartModel &model, core::Settings &settings, QWidget *parent = nullptr);
    ~ChartWidget() override;

    QCPGraph *graph(SeriesId id) const { return m_graphs[static_cast<int>(id)]; }
    // The plotting rectangle in widget pixels.
    QRect plotRect() const;
    ChartNavigation &navigation() { return m_nav; }
    ChartCursor chartCursor() const { return m_cursor; }
    QFrame *readoutPanel() const { return m_panel14; }
    QFrame *crosshair() const { return m_panel15; }
    QLabel *leftReadout() const { return m_label40; }
    QLabel *rightReadout() const { return m_label44; }

public Q_SLOTS:
    // Takes the model's window, axes and visible points, then repaints.
    void refresh();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setupCrosshair();
    void Chart1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint p);
    void panTo(QPoint p, bool shift);
    void endPan();
    bool insidePlot(QPoint p) const;
    void setChartCursor(ChartCursor cursor);
    void setupAxes();
    void applySettings();
    void syncFromModel();
    void loadWindow(const ChartData &snapshot);
    void fitBottomMargin();
    void placeMaroonLabels(const ChartData &data);
    void userMovedBottom(const QCPRange &range);
    void userMovedLeft(const QCPRange &range);
    void userMovedRight(const QCPRange &range);
    void applyPanMode(PanMode mode);

    ChartModel &m_model;
    core::Settings &m_settings;
    QCPGraph *m_graphs[SeriesCount] = {};
    QSharedPointer<PointLabelTicker> m_ticker;
    QCPTextElement *m_title = nullptr;
    std::vector<QCPItemText *> m_maroonLabels; // reused between frames
    class VerticalGrid;
    VerticalGrid *m_grid = nullptr;
    bool m_syncing = false;
    ChartNavigation m_nav;
    ChartCursor m_cursor = ChartCursor::Arrow;
    bool m_panning = false;
    QPoint m_panFrom;
    QFrame *m_panel14 = nullptr;
    QFrame *m_panel15 = nullptr;
    QLabel *m_label40 = nullptr;
    QLabel *m_label44 = nullptr;
};

} // namespace kelvora::chart
