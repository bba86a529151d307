#pragma once
#include "store/CsvConverter.h"

#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>

class QProgressDialog;

namespace kelvora::core {
class Clock;
class Settings;
} // namespace kelvora::core

namespace Ui {
class CsvPanel;
}

namespace kelvora::store {

class Recorder;

/// The CSV controls of the "System Options" group (the date format with its preview, the
/// conversion of a chosen data file) and the export of the current data file (btnExport and
/// "Export All Data As CSV..."). Conversions run on a worker thread with a progress dialog, so
/// the window stays responsive.
class CsvPanel : public QWidget {
    Q_OBJECT
public:
    // The user's side of an export: file dialogs, messages and the refused-key beep.
    struct Dialogs {
        std::function<QString(const QString &folder)> saveCsv;                       // SaveDialog2
        std::function<QString(const QString &folder, const QString &file)> openData; // OpenDialog1
        std::function<void(const QString &text)> message;
        std::function<void()> beep;
    };

    CsvPanel(core::Settings &settings, Recorder &recorder, const core::Clock &clock, QLocale locale,
             QWidget *parent = nullptr);
    ~CsvPanel() override;

    void setDialogs(Dialogs dialogs) { m_dialogs = std::move(dialogs); }
    void setBeep(std::function<void()> beep) { m_dialogs.beep = std::move(beep); }
    // Points of the temperature series on the chart (an export needs at least 7).
    void setPointCount(std::function<qint64()> count) { m_pointCount = std::move(count); }
    // Dialogs over `window` (the message box at its left + 150, top + 100).
    static Dialogs windowDialogs(QWidget *window);

    void btnExportClick();
    void btnConvertClick();
    void ComboBox1Change();
    // TabSheet3Show's part: the preview of the date format.
    void TabSheet3Show() { ComboBox1Change(); }

    CsvFormat csvFormat() const;
    bool busy() const { return m_busy; }
    // Waits for a running conversion (tests); its result is still delivered.
    void waitForConversion() { m_worker.waitForDone(); }
    Ui::CsvPanel *form() const { return m_ui.get(); }

Q_SIGNALS:
    void conversionFinished(bool ok, const QString &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void convert(const QString &dataPath, const QString &csvPath);

    core::Settings &m_settings;
    Recorder &m_recorder;
    const core::Clock &m_clock;
    QLocale m_locale;
    std::unique_ptr<Ui::CsvPanel> m_ui;
    Dialogs m_dialogs;
    std::function<qint64()> m_pointCount;
    QPointer<QProgressDialog> m_progress;
    bool m_busy = false;
    QThreadPool m_worker; // last member: destroyed (and waited for) first
};

} // namespace kelvora::store
