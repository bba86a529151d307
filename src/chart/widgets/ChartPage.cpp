/*
 * Assembles the Chart page: the designer form, a ChartWidget created inside Panel7, and the days
 * box bound to Settings and re-placed over the plot after each chart layout. The two navigation
 * buttons forward to the chart's ChartNavigation. A show caused by the program rather than the
 * window system refreshes the day word and lets navigation restore the window width.
 */
#include "chart/widgets/ChartPage.h"

#include "chart/ChartNavigation.h"
#include "chart/widgets/ChartWidget.h"
#include "core/Settings.h"
#include "ui_ChartPage.h"
#include "uikit/SettingsBinding.h"

#include <QLineEdit>
#include <QShowEvent>

namespace kelvora::chart {

ChartPage::ChartPage(ChartModel &model, core::Settings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_ui(std::make_unique<Ui::ChartPage>()) {
    m_ui->setupUi(this);
    // Panel7 is the chart's Qt parent and deletes it, so m_chart is a plain pointer.
    m_chart = new ChartWidget(model, settings, m_ui->Panel7);
    m_ui->layChart->addWidget(m_chart);
    // Raised so the days box stays above the chart added to the same panel.
    m_ui->pnlChartDays->raise();
    m_ui->Panel30->hide();

    QSpinBox *days = m_ui->spChartDays;
    uikit::bindSpin(days, settings, core::Key::spChartDays);
    // An emptied box stands for its minimum at once, not only when it is left.
    connect(days->findChild<QLineEdit *>(), &QLineEdit::textChanged, this, [days] {
        if (days->cleanText().isEmpty())
            days->setValue(days->minimum());
    });
    // The day word follows every change of spChartDays, whichever side makes it.
    settings.onChange(core::Key::spChartDays, this, [this] {
        m_ui->Label22->setText(ChartNavigation::dayWord(m_settings.spChartDays()));
    });
    connect(m_ui->btnResetChart, &QPushButton::clicked, this, &ChartPage::btnResetChartClick);
    connect(m_ui->btnRewind, &QPushButton::clicked, this, &ChartPage::btnRewindClick);
    // afterLayout fires after each chart relayout, so the box follows the plot when the window
    // resizes.
    connect(m_chart, &QCustomPlot::afterLayout, this, &ChartPage::placeDaysBox);
}

ChartPage::~ChartPage() = default;

QFrame *ChartPage::chartPanel() const {
    return m_ui->Panel7;
}
QLabel *ChartPage::copiedNote() const {
    return m_ui->Panel30;
}
QLabel *ChartPage::dayLabel() const {
    return m_ui->Label22;
}
QSpinBox *ChartPage::daysBox() const {
    return m_ui->spChartDays;
}
QPushButton *ChartPage::rewindButton() const {
    return m_ui->btnRewind;
}
QPushButton *ChartPage::resetButton() const {
    return m_ui->btnResetChart;
}

QString ChartPage::daysText() const {
    // Joins the three captions with single blanks, e.g. "Chart for", "2" and "days".
    return m_ui->Label23->text() + QLatin1Char(' ') + m_ui->spChartDays->text() + QLatin1Char(' ') +
           m_ui->Label22->text();
}

void ChartPage::btnResetChartClick() {
    m_chart->navigation().btnResetChartClick();
}

void ChartPage::btnRewindClick() {
    m_chart->navigation().btnRewindClick();
}

void ChartPage::TabSheet1Show() {
    m_ui->Label22->setText(ChartNavigation::dayWord(m_settings.spChartDays()));
    m_chart->navigation().TabSheet1Show();
}

void ChartPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only non-spontaneous shows, such as a tab switch, run TabSheet1Show; a show caused by
    // restoring the window does not.
    if (!event->spontaneous())
        TabSheet1Show();
}

void ChartPage::placeDaysBox() {
    // Over the chart's top left corner, just above the plot, where a saved picture paints the
    // days text in its place.
    const QPoint plot = m_chart->mapTo(m_ui->Panel7, m_chart->plotRect().topLeft());
    // The box sits 5 px right of the plot's left edge and 16 px below the chart's top, at a fixed
    // 155x23.
    const int chartTop = m_chart->y();
    m_ui->pnlChartDays->setGeometry(plot.x() + 5, chartTop + 16, 155, 23);
}

} // namespace kelvora::chart
