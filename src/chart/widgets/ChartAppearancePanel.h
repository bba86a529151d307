#pragma once
#include <QWidget>

#include <memory>

namespace kelvora::core {
class Settings;
}

namespace Ui {
class ChartAppearancePanel;
}

namespace kelvora::chart {

/// The "Chart Appearance " group: chart title, the two axis titles and the vertical grid
/// lines. A view of the Settings; the chart applies a change at once (edTitleChange,
/// edLeftAxisChange, edRightAxisChange). A click on the grid box asks for a rebuild.
class ChartAppearancePanel : public QWidget {
    Q_OBJECT
public:
    explicit ChartAppearancePanel(core::Settings &settings, QWidget *parent = nullptr);
    ~ChartAppearancePanel() override;

Q_SIGNALS:
    // The user clicked cbVGrid (the window rebuilds the chart and its image).
    void cbVGridClick();

private:
    std::unique_ptr<Ui::ChartAppearancePanel> m_ui;
};

} // namespace kelvora::chart
