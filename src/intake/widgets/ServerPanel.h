#pragma once
#include "intake/ServerControl.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace kelvora::core {
class Settings;
enum class Key;
} // namespace kelvora::core

namespace Ui {
class ServerPanel;
}

namespace kelvora::intake {

/// The "Server " group of the System Settings page: the server button, automatic start, port,
/// chart image name and the login of the web pages. A view of Settings and ServerControl;
/// the toolbar's Label8/Label37 belong to the window (ServerControl::serverActiveChanged).
class ServerPanel : public QWidget {
    Q_OBJECT
public:
    ServerPanel(core::Settings &settings, ServerControl &control, QWidget *parent = nullptr);
    ~ServerPanel() override;

    // An input box for ServerControl::setPrompt, shown over `parent`.
    static ServerControl::Prompt inputBoxPrompt(QWidget *parent);

Q_SIGNALS:
    // edChartName was left (the chart image writer's edChartNameExit).
    void edChartNameExit();

private:
    core::Settings &m_settings;
    std::unique_ptr<Ui::ServerPanel> m_ui;
};

} // namespace kelvora::intake
