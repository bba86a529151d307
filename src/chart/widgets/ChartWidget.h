#pragma once
#include "chart/ChartData.h"

#include <qcustomplot.h>

#include <memory>
#include <vector>

namespace kelvora::core {
class Settings;
}

namespace kelvora::chart {

class ChartModel;
class PointLabelTicker;

/// The live chart `Chart1`: shows the chart model with two value axes, the x labels of Series5
/// (day and month labels in maroon), the set-point lines of the checked alarms and the optional
/// vertical grid. Lives on the GUI thread; it reads the model under the model's own lock and
/// holds only the points of the visible window, so a frame costs the same for a day of history
/// as for five years. The user's panning is written back to the model.
class ChartWidget : public QCustomPlot {
    Q_OBJECT
public:
    ChartWidget(ChartModel &model, core::Settings &settings, QWidget *parent = nullptr);
    ~ChartWidget() override;

    QCPGraph *graph(SeriesId id) const { return m_graphs[static_cast<int>(id)]; }
    // The plotting rectangle in widget pixels.
    QRect plotRect() const;

public Q_SLOTS:
    // Takes the model's window, axes and visible points, then repaints.
    void refresh();

private:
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
};

} // namespace kelvora::chart
