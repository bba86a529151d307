#pragma once
#include <QWidget>

#include <functional>
#include <memory>

namespace kelvora::core {
class Settings;
}

namespace Ui {
class DataBackupPanel;
}

namespace kelvora::store {

class Recorder;
class Restorer;
class Retention;

/// The "Data Backup File " group of the System Settings page: the retention choices, the trim
/// days and time, the backup folder, the current file with its size and days, and the
/// recording status. A view of the Settings, the Recorder and Retention.
class DataBackupPanel : public QWidget {
    Q_OBJECT
public:
    DataBackupPanel(core::Settings &settings, Recorder &recorder, Retention &retention,
                    QWidget *parent = nullptr);
    ~DataBackupPanel() override;

    // The folder browser (GetFolder): a folder's full path, or empty when cancelled.
    using FolderBrowser = std::function<QString(QWidget *owner)>;
    void setFolderBrowser(FolderBrowser browse) { m_browse = std::move(browse); }
    static QString GetFolder(QWidget *owner);

    // TabSheet3Show's part: the file size of DataFilePath.
    void TabSheet3Show();

    void showDataFilePath(const QString &path); // Label48
    // How many lines of the data file the last rebuild left out; empty hides the line.
    void showSkippedLines(const QString &text);
    void btnBrowseBackupClick();
    void edDataFileExit();

    Ui::DataBackupPanel *form() const { return m_ui.get(); }

private:
    void updateEnables();

    core::Settings &m_settings;
    Recorder &m_recorder;
    std::unique_ptr<Ui::DataBackupPanel> m_ui;
    FolderBrowser m_browse = &DataBackupPanel::GetFolder;
};

} // namespace kelvora::store
