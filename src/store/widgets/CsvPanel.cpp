/*
 * Lets the user pick the CSV date pattern, with a live preview, and converts a data file to a CSV
 * file. Both click handlers first refuse while a conversion runs or while the chart holds too few
 * points. They then ask for files through the Dialogs functions and hand the paths to convert.
 * convert runs the work on a single-thread pool. The worker posts progress and its result back to
 * the GUI thread, where the busy state is cleared and any error is shown.
 */
#include "store/widgets/CsvPanel.h"

#include "core/Clock.h"
#include "core/LocaleFormat.h"
#include "core/Settings.h"
#include "store/Recorder.h"
#include "ui_CsvPanel.h"
#include "uikit/SettingsBinding.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpressionValidator>

namespace kelvora::store {

using core::Key;

namespace {
// Both export paths refuse below this count, and also when no point-count function has been set.
constexpr qint64 MinimumPoints = 7;
}

CsvPanel::CsvPanel(core::Settings &settings, Recorder &recorder, const core::Clock &clock,
                   QLocale locale, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_recorder(recorder), m_clock(clock),
      m_locale(std::move(locale)), m_ui(std::make_unique<Ui::CsvPanel>()) {
    m_ui->setupUi(this);
    // One thread, so two conversions never run at once, even apart from the m_busy guard.
    m_worker.setMaxThreadCount(1);
    QComboBox *combo = m_ui->ComboBox1;
    // "," and ";" would split the date cell: typed ones beep (eventFilter), pasted ones are
    // refused by the validator.
    combo->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^,;]*")), combo->lineEdit()));
    // Key presses in the edit reach eventFilter before the edit sees them.
    combo->lineEdit()->installEventFilter(this);
    uikit::bindComboText(combo, settings, Key::CsvDateFormat);
    settings.onChange(Key::CsvDateFormat, this, [this] { ComboBox1Change(); });
    // Fills the preview at once; the onChange handler only runs on later changes.
    ComboBox1Change();
    m_ui->Label94->setText(QStringLiteral("[ ") + CsvConverter::delimiterFor(m_locale) +
                           QStringLiteral(" ]"));
    connect(m_ui->btnConvert, &QPushButton::clicked, this, &CsvPanel::btnConvertClick);
    // Real dialogs over this widget until setDialogs replaces them. This set has no beep, so
    // refused keys stay silent until setBeep.
    m_dialogs = windowDialogs(this);
}

// The worker's lambda uses this, so it must finish before the members it touches are destroyed.
CsvPanel::~CsvPanel() {
    m_worker.waitForDone();
}

bool CsvPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text == QLatin1String(",") || text == QLatin1String(";")) {
            if (m_dialogs.beep)
                m_dialogs.beep();
            // Returning true swallows the key, so the edit never inserts it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CsvPanel::ComboBox1Change() {
    // Shows the current clock time written with the chosen pattern.
    m_ui->Label46->setText(
        core::formatDateTime(m_settings.CsvDateFormat(), m_clock.now(), m_locale));
}

CsvFormat CsvPanel::csvFormat() const {
    // Built on the GUI thread and captured by value in convert, so the worker never reads the
    // settings.
    return {m_settings.CsvDateFormat(), CsvConverter::delimiterFor(m_locale),
            m_settings.edLeftAxis(), m_settings.edRightAxis(), m_locale};
}

void CsvPanel::btnExportClick() {
    if (m_busy)
        return;
    if (!m_pointCount || m_pointCount() < MinimumPoints) {
        m_dialogs.message(QStringLiteral("Not enough data to export"));
        return;
    }
    // The save dialog opens in the edDataFile folder; an empty answer means the user cancelled.
    const QString csv = m_dialogs.saveCsv(m_settings.edDataFile());
    if (csv.isEmpty())
        return;
    convert(m_recorder.DataFilePath(), csv);
}

void CsvPanel::btnConvertClick() {
    if (m_busy)
        return;
    if (!m_pointCount || m_pointCount() < MinimumPoints) {
        m_dialogs.message(QStringLiteral("Not enough data to export."));
        return;
    }
    // Opens in the edDataFile folder with the current data file preselected.
    const QString dataFile = m_dialogs.openData(m_settings.edDataFile(), m_recorder.DataFilePath());
    if (dataFile.isEmpty())
        return;
    // The CSV file is offered next to the chosen data file.
    const QString csv = m_dialogs.saveCsv(QFileInfo(dataFile).absolutePath());
    if (csv.isEmpty())
        return;
    convert(dataFile, csv);
}

void CsvPanel::convert(const QString &dataPath, const QString &csvPath) {
    // Set before the worker starts and cleared only in the queued completion call. Export has no
    // button to disable here, so this flag is its guard.
    m_busy = true;
    m_ui->btnConvert->setEnabled(false);
    // The range is in thousandths. There is no cancel button, and the dialog appears only after
    // 400 ms. WA_DeleteOnClose deletes it once closed, which nulls the QPointer.
    m_progress = new QProgressDialog(QStringLiteral("Writing %1").arg(csvPath), QString(), 0, 1000,
                                     window());
    m_progress->setWindowTitle(QStringLiteral("Export As CSV"));
    m_progress->setCancelButton(nullptr);
    m_progress->setMinimumDuration(400);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->setValue(0);
    const CsvFormat format = csvFormat();
    m_worker.start([this, dataPath, csvPath, format] {
        QString error;
        const bool ok = CsvConverter::convertFile(
            dataPath, csvPath, format, &error, [this](qint64 done, qint64 total) {
                // done 250 of total 1000 gives 250; a total of 0 shows the bar as full.
                const int value = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
                // The callback runs on the worker thread, so the widget is updated only through a
                // queued call on the GUI thread. The null check covers a dialog already closed and
                // deleted.
                QMetaObject::invokeMethod(
                    this,
                    [this, value] {
                        if (m_progress)
                            m_progress->setValue(value);
                    },
                    Qt::QueuedConnection);
            });
        // Posted from the same thread after every progress update, so it runs after them.
        QMetaObject::invokeMethod(
            this,
            [this, ok, error] {
                if (m_progress)
                    m_progress->close();
                m_busy = false;
                m_ui->btnConvert->setEnabled(true);
                if (!ok)
                    m_dialogs.message(error);
                // Emitted on success and on failure alike, after the message box has closed.
                Q_EMIT conversionFinished(ok, error);
            },
            Qt::QueuedConnection);
    });
}

// Each function looks up window->window() when it is called, so the dialogs sit over the current
// top-level window.
CsvPanel::Dialogs CsvPanel::windowDialogs(QWidget *window) {
    Dialogs d;
    d.saveCsv = [window](const QString &folder) {
        QFileDialog dialog(window->window(), QString(), folder, QStringLiteral("CSV File (*.csv)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // Cancel or an empty selection yields an empty string, which the callers read as
        // cancelled.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    d.openData = [window](const QString &folder, const QString &file) {
        QFileDialog dialog(window->window(), QString(), folder,
                           QStringLiteral("Text Files (*.txt)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (!file.isEmpty())
            dialog.selectFile(file);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    d.message = [window](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kelvora"), text, QMessageBox::Ok,
                        window->window());
        // Placed 150 right of and 100 below the top-left corner of the top-level window.
        box.move(window->window()->geometry().topLeft() + QPoint(150, 100));
        box.exec();
    };
    return d;
}

} // namespace kelvora::store
