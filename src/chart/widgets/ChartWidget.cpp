/*
 * Draws the chart model's visible window with QCustomPlot and turns mouse input into panning and a
 * crosshair read-out. syncFromModel copies the model's axis ranges, then loadWindow copies only
 * the points, gaps and x labels of that window plus one point on each side into the graphs, the
 * ticker and the maroon label items. The margin and the maroon items are refitted after every
 * label change. While m_syncing is set, range changes are not written back to the model, so a sync
 * never echoes into the model. A left press inside the plot starts a pan, which panTo hands to
 * ChartNavigation as value deltas per axis until the button is released or the pointer leaves the
 * plot.
 */
#include "chart/widgets/ChartWidget.h"

#include "chart/ChartModel.h"
#include "chart/LabelRules.h"
#include "chart/ValueText.h"
#include "core/Settings.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kelvora::chart {

namespace {
// Pens and fills for the series, the vertical grid and the crosshair line; setupAxes assigns the
// series colours graph by graph.
const QColor Maroon(128, 0, 0);
const QColor Series5Colour(255, 70, 70);
const QColor Series3Colour(0, 118, 236);
const QColor Series2Colour(255, 47, 47);
const QColor GridColour(235, 235, 235);
const QColor SkyBlue(166, 202, 240);
// Caps the read-out panel's width and also decides on which side of the pointer the panel is
// placed.
constexpr int ReadoutMaxWidth = 160;
constexpr double LabelRotation = -90.0; // reads upwards

// The same decorated text is used for tick labels, maroon items and the margin measurement, so all
// three agree in size.
QString axisText(const QString &label) {
    return QLatin1Char('\n') + label + QLatin1Char(' ');
}
} // namespace

/// Ticks at the labelled points inside the window; maroon labels are left empty here and drawn
/// as items, because one tick label cannot be coloured alone.
class PointLabelTicker : public QCPAxisTicker {
public:
    std::vector<PointLabel> labels; // of the visible window

    // Replaces QCustomPlot's tick placement: ticks go only at label indices inside the range,
    // inclusive, with no sub-ticks. Example: range 10.0 to 20.0 with labels at 9, 12 and 20 gives
    // ticks at 12 and 20; 9 is skipped.
    void generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override {
        ticks.clear();
        if (subTicks)
            subTicks->clear();
        if (tickLabels)
            tickLabels->clear();
        for (const PointLabel &l : labels) {
            if (l.index < range.lower || l.index > range.upper)
                continue;
            ticks.append(static_cast<double>(l.index));
            if (tickLabels) {
                const QString text = pointLabelText(l.text);
                // Ticks and labels stay the same length: a maroon label keeps its tick with an
                // empty text, and placeMaroonLabels draws the text in its place.
                tickLabels->append(isMaroonLabel(text) ? QString() : axisText(l.text));
            }
        }
    }
};

/// Vertical lines every 100 pixels from 50 pixels right of the plot's left edge; fixed in pixels,
/// they do not move with the data.
class ChartWidget::VerticalGrid : public QCPLayerable {
public:
    // Sits on the plot's standard "grid" layer, which is drawn beneath the main layer that holds
    // the graphs.
    explicit VerticalGrid(QCustomPlot *plot) : QCPLayerable(plot, QStringLiteral("grid")) {}

protected:
    // Antialiasing is off so the one-pixel lines land on whole pixels.
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter *painter) override {
        const QRect r = mParentPlot->axisRect()->rect();
        painter->setPen(QPen(GridColour, 1, Qt::SolidLine));
        // Example: a plot rect with left 60 and width 500 (right 559) gets lines at 110, 210, 310,
        // 410 and 510.
        for (int x = r.left() + 50; x < r.right(); x += 100)
            painter->drawLine(QLineF(x, r.top(), x, r.bottom()));
    }
};

// Order matters: the axes and crosshair widgets must exist before applySettings touches the
// graphs, grid and title. The range signals are connected before syncFromModel, which sets
// m_syncing so that those first ranges are not written back to the model.
ChartWidget::ChartWidget(ChartModel &model, core::Settings &settings, QWidget *parent)
    : QCustomPlot(parent), m_model(model), m_settings(settings), m_nav(model) {
    setObjectName(QStringLiteral("Chart1"));
    setMouseTracking(true);
    setupAxes();
    setupCrosshair();
    applySettings();
    using core::Key;
    // A change to any of these settings re-applies all of them and queues a replot, which
    // QCustomPlot merges with other queued replots.
    for (Key k : {Key::cbHigh, Key::cbLow, Key::cbBattLow, Key::cbVGrid, Key::edTitle,
                  Key::edLeftAxis, Key::edRightAxis})
        settings.onChange(k, this, [this] {
            applySettings();
            replot(rpQueuedReplot);
        });
    connect(&m_model, &ChartModel::repaintNeeded, this, &ChartWidget::refresh);
    // Every range change, whether from a sync or from navigation, reaches the userMoved slots, and
    // those forward it to the model only outside a sync.
    connect(xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &ChartWidget::userMovedBottom);
    connect(yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &ChartWidget::userMovedLeft);
    connect(yAxis2, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &ChartWidget::userMovedRight);
    syncFromModel();
}

ChartWidget::~ChartWidget() = default;

void ChartWidget::setupAxes() {
    setBackground(Qt::white);
    setPlottingHint(QCP::phFastPolylines, true);
    setNoAntialiasingOnDrag(true);
    legend->setVisible(false);
    // The new top row holds the title, which moves the axis rect down to row 1.
    plotLayout()->insertRow(0);
    m_title = new QCPTextElement(this, QString(), QFont(font().family(), 10, QFont::Bold));
    plotLayout()->addElement(0, 0, m_title);

    // Graphs are created in this order, so later ones are drawn over earlier ones on the same
    // layer. The battery series and its set point use the right axis, and the rest use the left.
    const SeriesId order[] = {SeriesId::BatterySetPoint, SeriesId::HighSetPoint,
                              SeriesId::LowSetPoint, SeriesId::Battery, SeriesId::Temperature};
    for (SeriesId id : order) {
        const bool right = id == SeriesId::BatterySetPoint || id == SeriesId::Battery;
        QCPGraph *g = addGraph(xAxis, right ? yAxis2 : yAxis);
        // m_graphs is indexed by SeriesId, so graph(id) finds a graph whatever the creation order.
        m_graphs[static_cast<int>(id)] = g;
    }
    // The set-point lines are drawn above the axis lines, so that a set point equal to an axis
    // limit still shows instead of vanishing under the plot's border.
    addLayer(QStringLiteral("setpoints"), layer(QStringLiteral("axes")), limAbove);
    for (SeriesId id : {SeriesId::BatterySetPoint, SeriesId::HighSetPoint, SeriesId::LowSetPoint})
        graph(id)->setLayer(QStringLiteral("setpoints"));
    graph(SeriesId::BatterySetPoint)->setPen(QPen(Series5Colour, 1));
    graph(SeriesId::HighSetPoint)->setPen(QPen(QColor(Qt::blue), 1, Qt::SolidLine));
    graph(SeriesId::LowSetPoint)->setPen(QPen(Series3Colour, 1, Qt::SolidLine));
    graph(SeriesId::Battery)->setPen(QPen(Series2Colour, 2));
    graph(SeriesId::Temperature)->setPen(QPen(QColor(Qt::blue), 2));
    graph(SeriesId::Temperature)->setName(QStringLiteral("Temperature 1"));

    // Shared with the axis; the typed pointer lets loadWindow replace its labels.
    m_ticker = QSharedPointer<PointLabelTicker>::create();
    xAxis->setTicker(m_ticker);
    xAxis->setTicks(true); // tick labels are drawn only with ticks; these have no length
    xAxis->setTickLength(0, 0);
    xAxis->setSubTicks(false);
    xAxis->setTickLabelRotation(LabelRotation);
    xAxis->grid()->setVisible(false);

    // Left ticks fall on multiples of 0.5 and show one decimal; ssMultiples allows whole multiples
    // of that step when the range is too wide for 0.5.
    auto leftTicker = QSharedPointer<QCPAxisTickerFixed>::create();
    leftTicker->setTickStep(0.5);
    leftTicker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    yAxis->setTicker(leftTicker);
    yAxis->setNumberFormat(QStringLiteral("f"));
    yAxis->setNumberPrecision(1);
    yAxis->setTickLabelColor(Qt::blue);
    yAxis->setLabelColor(Qt::blue);

    // The right axis keeps the default ticker with two decimals and no grid, so only the left axis
    // draws horizontal grid lines.
    yAxis2->setVisible(true);
    yAxis2->setNumberFormat(QStringLiteral("f"));
    yAxis2->setNumberPrecision(2);
    yAxis2->setTickLabelColor(Qt::red);
    yAxis2->setLabelColor(Qt::red);
    yAxis2->grid()->setVisible(false);

    // The bottom margin is left out of automatic margins because fitBottomMargin sets it by hand.
    axisRect()->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msTop);
    // Room above the plot for the "Chart for" box and the signal text of a printed picture.
    axisRect()->setMinimumMargins(QMargins(0, 36, 0, 0));
    // Its visibility is set later by applySettings.
    m_grid = new VerticalGrid(this);
    setInteraction(QCP::iRangeZoom, false);
    setInteraction(QCP::iRangeDrag, false); // dragging is ChartNavigation's
}

// Builds the read-out panel with its two labels, plus the one-pixel crosshair line, as child
// frames. Both start hidden and are transparent to the mouse, so presses and moves still reach the
// plot beneath them.
void ChartWidget::setupCrosshair() {
    m_panel14 = new QFrame(this);
    m_panel14->setObjectName(QStringLiteral("Panel14"));
    m_panel14->setAutoFillBackground(true);
    // The read-out takes the palette's tooltip background colour.
    QPalette tip = m_panel14->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    m_panel14->setPalette(tip);
    m_panel14->setMaximumWidth(ReadoutMaxWidth);
    m_panel14->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *lay = new QVBoxLayout(m_panel14);
    lay->setContentsMargins(0, 1, 0, 1);
    lay->setSpacing(0);
    m_label40 = new QLabel(m_panel14);
    m_label40->setObjectName(QStringLiteral("Label40"));
    m_label40->setStyleSheet(QStringLiteral("color: blue;"));
    m_label44 = new QLabel(m_panel14);
    m_label44->setObjectName(QStringLiteral("Label44"));
    m_label44->setStyleSheet(QStringLiteral("color: red;"));
    lay->addWidget(m_label40);
    lay->addWidget(m_label44);
    m_panel14->hide();

    m_panel15 = new QFrame(this);
    m_panel15->setObjectName(QStringLiteral("Panel15"));
    m_panel15->setAutoFillBackground(true);
    QPalette line = m_panel15->palette();
    line.setColor(QPalette::Window, SkyBlue);
    m_panel15->setPalette(line);
    m_panel15->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A placeholder size; Chart1MouseMove gives the line the plot's full height on each move.
    m_panel15->resize(1, 1);
    m_panel15->hide();
}

// The strict comparisons leave the border pixels out. QRect's right and bottom are its last
// pixels, so a rect with left 60 and width 500 counts x 61 to 558 as inside.
bool ChartWidget::insidePlot(QPoint p) const {
    const QRect r = plotRect();
    return p.x() > r.left() && p.x() < r.right() && p.y() > r.top() && p.y() < r.bottom();
}

// Records the kind for chartCursor, then sets the Qt cursor; Arrow unsets the cursor back to the
// inherited one.
void ChartWidget::setChartCursor(ChartCursor cursor) {
    m_cursor = cursor;
    switch (cursor) {
    case ChartCursor::Arrow:
        unsetCursor();
        break;
    case ChartCursor::DragHand:
        setCursor(Qt::ClosedHandCursor);
        break;
    case ChartCursor::Stretch:
        setCursor(Qt::SizeVerCursor);
        break;
    }
}

// Only a left press inside the plot starts a pan (Shift shows the stretch cursor). Every press
// still notifies the navigation and hides the read-out and the crosshair.
void ChartWidget::mousePressEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (event->button() == Qt::LeftButton && insidePlot(p)) {
        setChartCursor(shift ? ChartCursor::Stretch : ChartCursor::DragHand);
        m_panning = true;
        m_panFrom = p;
    }
    m_nav.Chart1MouseDown();
    m_panel15->hide();
    m_panel14->hide();
    // While hidden, both panels are moved to 100 pixels left of the press and keep their vertical
    // positions.
    m_panel15->move(p.x() - 100, m_panel15->y());
    m_panel14->move(p.x() - 100, m_panel14->y());
    // QCustomPlot's own press handler is not called, so the library's selection and drag handling
    // never run.
    event->accept();
}

void ChartWidget::mouseMoveEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    if (m_panning) {
        if (!event->buttons().testFlag(Qt::LeftButton) || !insidePlot(p))
            endPan(); // the pan ends where the pointer leaves the plot
        else
            panTo(p, event->modifiers().testFlag(Qt::ShiftModifier));
    }
    // The read-out is updated on every move, whether or not a pan is running.
    Chart1MouseMove(event->buttons(), event->modifiers(), p);
    event->accept();
}

void ChartWidget::mouseReleaseEvent(QMouseEvent *event) {
    // A release of any button ends the pan and restores the arrow.
    endPan();
    setChartCursor(ChartCursor::Arrow);
    m_nav.Chart1MouseUp();
    event->accept();
}

void ChartWidget::wheelEvent(QWheelEvent *event) {
    event->accept(); // the wheel never scrolls the chart
}

void ChartWidget::leaveEvent(QEvent *event) {
    // Moves outside the chart are not seen: hide the read-out as a move out of the plot would.
    m_panel14->hide();
    m_panel15->hide();
    // Passed on so QCustomPlot still sees the leave.
    QCustomPlot::leaveEvent(event);
}

void ChartWidget::panTo(QPoint p, bool shift) {
    // The data follows the pointer: each axis moves by the value under the previous position
    // minus the value under the current one.
    const double dx = xAxis->pixelToCoord(m_panFrom.x()) - xAxis->pixelToCoord(p.x());
    // The left and right axes are converted separately because their scales differ. Example: a
    // move from y 200 to y 180 on a left axis of 0.05 per pixel gives dyLeft -1.0, so the range
    // shifts down and the data follows the pointer up.
    const double dyLeft = yAxis->pixelToCoord(m_panFrom.y()) - yAxis->pixelToCoord(p.y());
    const double dyRight = yAxis2->pixelToCoord(m_panFrom.y()) - yAxis2->pixelToCoord(p.y());
    // Updated before the pan, so each move hands over only its own step.
    m_panFrom = p;
    m_nav.pan(dx, dyLeft, dyRight, shift);
}

void ChartWidget::endPan() {
    m_panning = false;
}

// With three or fewer temperature points, only the cursor can change. Otherwise the read-out takes
// the values at the crosshair's column, two pixels left of the pointer, which is where the line is
// drawn.
void ChartWidget::Chart1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint p) {
    const bool leftOnly = buttons == Qt::LeftButton && shift == Qt::NoModifier;
    if (leftOnly && insidePlot(p))
        setChartCursor(ChartCursor::DragHand);
    const qint64 n = m_model.count(SeriesId::Temperature);
    if (n <= 3)
        return;
    const ChartNavigation::Readout r = m_nav.readoutAt(xAxis->pixelToCoord(p.x() - 2));
    const QLocale loc = locale();
    m_label40->setText(crosshairLine(yAxis->label(), r.left, 1, loc));
    m_label44->setText(crosshairLine(yAxis2->label(), r.right, 2, loc));
    // The width follows the left label only and is capped at ReadoutMaxWidth.
    const int width = std::min(ReadoutMaxWidth, m_label40->sizeHint().width());
    m_panel14->resize(width, m_panel14->sizeHint().height());
    const QRect plot = plotRect();
    // Holding Shift leaves the read-out where it is, while the line still follows the pointer.
    if (!shift.testFlag(Qt::ShiftModifier)) {
        // Example: with width 120, a pointer at x 100 puts the panel at 104, to its right, because
        // there is no room on the left; a pointer at x 300 puts it at 172.
        const int left = width > p.x() ? p.x() + 4 : p.x() - width - 8;
        // Within 50 pixels of the plot top the panel stays at the pointer's height; elsewhere it
        // sits 50 pixels above it.
        const int top = p.y() < plot.top() + 50 ? p.y() : p.y() - 50;
        m_panel14->move(left, top);
    }
    m_panel15->setGeometry(p.x() - 2, plot.top(), 1, plot.height());
    // The pixel of the newest point, index n-1; right of it there is no data, so nothing is shown
    // there.
    const double newest = xAxis->coordToPixel(static_cast<double>(n - 1));
    // Both panels show only inside the plot, with the left button up, and not right of the newest
    // point.
    const bool show = insidePlot(p) && !buttons.testFlag(Qt::LeftButton) && p.x() <= newest;
    m_panel14->setVisible(show);
    m_panel15->setVisible(show && !leftOnly);
    if (show) {
        // Raised so the panels stay above the plot and each other in this order.
        m_panel15->raise();
        m_panel14->raise();
    }
}

// Reads every setting each time, so the order of changes does not matter; the callers replot.
void ChartWidget::applySettings() {
    graph(SeriesId::BatterySetPoint)->setVisible(m_settings.cbBattLow());
    graph(SeriesId::HighSetPoint)->setVisible(m_settings.cbHigh());
    graph(SeriesId::LowSetPoint)->setVisible(m_settings.cbLow());
    m_grid->setVisible(m_settings.cbVGrid());
    m_title->setText(m_settings.edTitle());
    yAxis->setLabel(m_settings.edLeftAxis());
    yAxis2->setLabel(m_settings.edRightAxis());
}

QRect ChartWidget::plotRect() const {
    return axisRect()->rect();
}

void ChartWidget::refresh() {
    syncFromModel();
    replot(rpQueuedReplot);
}

void ChartWidget::syncFromModel() {
    // Held for the whole copy, so the rangeChanged signals raised by setRange are not sent back to
    // the model.
    m_syncing = true;
    // The ranges come from the snapshot first, and loadWindow then fills the graphs from the same
    // snapshot; the lambda's pan mode is returned through read.
    const PanMode pan = m_model.read([this](const ChartData &snapshot, quint64) {
        xAxis->setRange(snapshot.bottom.min, snapshot.bottom.max);
        yAxis->setRange(snapshot.left.min, snapshot.left.max);
        yAxis2->setRange(snapshot.right.min, snapshot.right.max);
        loadWindow(snapshot);
        return snapshot.panMode;
    });
    applyPanMode(pan);
    m_syncing = false;
}

void ChartWidget::loadWindow(const ChartData &snapshot) {
    // The window plus one point on each side, so the lines run to the plot's edges.
    const qint64 first = static_cast<qint64>(std::floor(snapshot.bottom.min)) - 1;
    const qint64 last = static_cast<qint64>(std::ceil(snapshot.bottom.max)) + 1;
    const auto [breakFrom, breakTo] =
        snapshot.breaksBetween(static_cast<double>(first), static_cast<double>(last));
    for (int s = 0; s < SeriesCount; ++s) {
        QVector<QCPGraphData> points;
        snapshot.series[s].forPolyline(first, last, [&points](qint64 x, double y) {
            points.append(QCPGraphData(static_cast<double>(x), y));
        });
        // A gap in time between two readings is drawn as a break in the reading lines: a
        // point without a value between them interrupts the line.
        const auto id = static_cast<SeriesId>(s);
        // Only the two reading series get gaps; the set-point lines are never broken.
        if (breakFrom != breakTo && (id == SeriesId::Temperature || id == SeriesId::Battery)) {
            for (auto b = breakFrom; b != breakTo; ++b)
                points.append(QCPGraphData(static_cast<double>(*b) - 0.5,
                                           std::numeric_limits<double>::quiet_NaN()));
            // The NaN points are appended after the readings, so the data is out of key order;
            // false makes QCustomPlot sort it.
            m_graphs[s]->data()->set(points, false);
        } else {
            // Passed as already sorted, which skips QCustomPlot's sort.
            m_graphs[s]->data()->set(points, true);
        }
    }
    const auto [from, to] =
        snapshot.labelsBetween(static_cast<double>(first), static_cast<double>(last));
    m_ticker->labels.assign(from, to);
    // The margin and the maroon items depend on the new labels, so they run after the assignment.
    fitBottomMargin();
    placeMaroonLabels(snapshot);
}

void ChartWidget::fitBottomMargin() {
    // The axis does not measure labels that change without its knowledge (and not the maroon
    // items at all), so the room below the plot is set here: the longest label read upwards.
    const QFontMetrics fm(xAxis->tickLabelFont());
    // Starts from the width of hourText(23)'s label, so the margin never falls below it, even with
    // no labels in the window.
    int longest = fm.horizontalAdvance(axisText(hourText(23)));
    for (const PointLabel &l : m_ticker->labels)
        longest = std::max(longest, fm.horizontalAdvance(axisText(l.text)));
    QMargins m = axisRect()->margins();
    // Example: a longest label of 80 pixels, padding 5 and offset 0 give a bottom margin of 97.
    m.setBottom(longest + xAxis->tickLabelPadding() + xAxis->offset() + 12);
    axisRect()->setMargins(m);
}

void ChartWidget::placeMaroonLabels(const ChartData &) {
    // Reuses a pool of QCPItemText items: used counts those filled this frame, new items are made
    // only when the pool runs out, and spare items are hidden, not deleted.
    std::size_t used = 0;
    for (const PointLabel &l : m_ticker->labels) {
        if (!isMaroonLabel(pointLabelText(l.text)))
            continue;
        if (used == m_maroonLabels.size()) {
            auto *item = new QCPItemText(this);
            item->setClipToAxisRect(false);
            item->setColor(Maroon);
            item->setRotation(LabelRotation);
            item->setPositionAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(Qt::AlignRight);
            // X is in data coordinates, so the item follows its tick index; y is a ratio of the
            // axis rect, where 1.0 is its bottom edge.
            item->position->setTypeX(QCPItemPosition::ptPlotCoords);
            item->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            item->position->setAxes(xAxis, yAxis);
            item->position->setAxisRect(axisRect());
            m_maroonLabels.push_back(item);
        }
        QCPItemText *item = m_maroonLabels[used++];
        item->setFont(xAxis->tickLabelFont());
        item->setText(axisText(l.text));
        item->setPadding(QMargins(0, 0, 0, 0));
        // Just below the axis, where the tick label would be.
        const double below = (xAxis->tickLabelPadding() + 1.0) / std::max(1, axisRect()->height());
        item->position->setCoords(static_cast<double>(l.index), 1.0 + below);
        item->setVisible(true);
    }
    for (std::size_t i = used; i < m_maroonLabels.size(); ++i)
        m_maroonLabels[i]->setVisible(false);
}

void ChartWidget::applyPanMode(PanMode mode) {
    // The directions are applied by ChartNavigation::pan; the axis rect keeps them only so
    // that they can be read from the widget.
    Qt::Orientations o;
    // Example: Both sets both orientations, and an unknown mode sets none.
    if (mode == PanMode::Horizontal || mode == PanMode::Both)
        o |= Qt::Horizontal;
    if (mode == PanMode::Vertical || mode == PanMode::Both)
        o |= Qt::Vertical;
    axisRect()->setRangeDrag(o);
    // Zoom is always off, whatever the mode.
    axisRect()->setRangeZoom(Qt::Orientations());
}

// Stores the new bottom range in the model, then reloads the window's points from the model;
// m_syncing keeps that reload from passing anything back here.
void ChartWidget::userMovedBottom(const QCPRange &range) {
    if (m_syncing)
        return;
    m_model.setBottomAxis({range.lower, range.upper});
    // Reload the visible points for the new window before this frame is drawn.
    m_syncing = true;
    m_model.read([this](const ChartData &snapshot, quint64) {
        loadWindow(snapshot);
        // The lambda's result is ignored.
        return 0;
    });
    m_syncing = false;
}

// Outside a sync, left and right range changes are only stored in the model; the loaded points
// depend on the bottom range alone.
void ChartWidget::userMovedLeft(const QCPRange &range) {
    if (!m_syncing)
        m_model.setLeftAxis({range.lower, range.upper});
}

void ChartWidget::userMovedRight(const QCPRange &range) {
    if (!m_syncing)
        m_model.setRightAxis({range.lower, range.upper});
}

} // namespace kelvora::chart
