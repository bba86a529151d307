/*
 * Builds the appearance group from its form and ties each field to its Settings key through the
 * uikit binding helpers. The panel keeps no state of its own.
 */
#include "chart/widgets/ChartAppearancePanel.h"

#include "core/Settings.h"
#include "ui_ChartAppearancePanel.h"
#include "uikit/SettingsBinding.h"

namespace kelvora::chart {

ChartAppearancePanel::ChartAppearancePanel(core::Settings &settings, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ChartAppearancePanel>()) {
    m_ui->setupUi(this);
    using core::Key;
    uikit::bindText(m_ui->edTitle, settings, Key::edTitle);
    uikit::bindText(m_ui->edLeftAxis, settings, Key::edLeftAxis);
    uikit::bindText(m_ui->edRightAxis, settings, Key::edRightAxis);
    uikit::bindCheck(m_ui->cbVGrid, settings, Key::cbVGrid);
    // The grid box is bound like the others, and its click is also forwarded so the window can
    // rebuild.
    connect(m_ui->cbVGrid, &QCheckBox::clicked, this, &ChartAppearancePanel::cbVGridClick);
}

ChartAppearancePanel::~ChartAppearancePanel() = default;

} // namespace kelvora::chart
