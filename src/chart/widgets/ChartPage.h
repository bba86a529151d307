#pragma once
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kelvora::core {
class Settings;
}

namespace Ui {
class ChartPage;
}

namespace kelvora::chart {

class ChartModel;
class ChartWidget;

/// The "Chart" page: the live chart inside its panel `Panel7` with the "Chart for" box laid
/// over its top left corner, the "|<" and ">|" buttons below it and the note `Panel30`
/// ("Chart image copied to clipboard"). Showing the page gives the window its width back.
class ChartPage : public QWidget {
    Q_OBJECT
public:
    ChartPage(ChartModel &model, core::Settings &settings, QWidget *parent = nullptr);
    ~ChartPage() override;

    ChartWidget *chart() const { return m_chart; }
    QFrame *chartPanel() const; // Panel7: what a picture of the page shows
    QLabel *copiedNote() const; // Panel30
    QLabel *dayLabel() const;   // Label22
    QSpinBox *daysBox() const;  // spChartDays
    QPushButton *rewindButton() const;
    QPushButton *resetButton() const;
    // "Chart for 2 days": the captions of the "Chart for" box as shown.
    QString daysText() const;

public Q_SLOTS:
    void btnResetChartClick();
    void btnRewindClick();
    void TabSheet1Show();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeDaysBox();

    core::Settings &m_settings;
    std::unique_ptr<Ui::ChartPage> m_ui;
    ChartWidget *m_chart = nullptr;
};

} // namespace kelvora::chart
