/*
 * Builds the backup section of the settings page and keeps it in step with the Settings, the
 * Recorder and Retention. The constructor binds each control to its Settings key. It then
 * subscribes to the keys that drive derived state (the week button, the trim-days caption, which
 * controls are enabled) and runs each handler once, so the first showing matches the stored
 * values. Recorder and Retention signals feed the file path, file size and recording-status
 * labels. The folder browser is an exchangeable function, so the browse button's result comes from
 * whatever setFolderBrowser last set, GetFolder by default.
 */
#include "store/widgets/DataBackupPanel.h"

#include "core/Settings.h"
#include "store/Recorder.h"
#include "store/Restorer.h"
#include "store/Retention.h"
#include "ui_DataBackupPanel.h"
#include "uikit/SettingsBinding.h"

#include <QFileDialog>
#include <QGridLayout>

namespace kelvora::store {

using core::Key;

DataBackupPanel::DataBackupPanel(core::Settings &settings, Recorder &recorder, Retention &retention,
                                 QWidget *parent)
    : QWidget(parent), m_settings(settings), m_recorder(recorder),
      m_ui(std::make_unique<Ui::DataBackupPanel>()) {
    // setupUi must come first: every line below reaches widgets through m_ui.
    m_ui->setupUi(this);
    Ui::DataBackupPanel &ui = *m_ui;
    uikit::bindCheck(ui.rbSaveData, settings, Key::rbSaveData);
    uikit::bindCheck(ui.rbNewData, settings, Key::rbNewData);
    uikit::bindCheck(ui.rbDontTrim, settings, Key::rbDontTrim);
    uikit::bindCheck(ui.rbMonth, settings, Key::rbMonth);
    // "week" is the other state of "month".
    auto showWeek = [this] { m_ui->rbWeek->setChecked(!m_settings.rbMonth()); };
    // rbWeek has no key of its own and is driven only from rbMonth. Subscribing and then running
    // the handler once makes rbWeek show the stored choice at once and follow later changes; the
    // caption and the enables below use the same subscribe-then-run pattern.
    settings.onChange(Key::rbMonth, this, showWeek);
    showWeek();
    uikit::bindSpin(ui.spTrimDays, settings, Key::spTrimDays);
    uikit::bindTime(ui.DateTimePicker1, settings, Key::TrimTime);
    uikit::bindText(ui.edDataFile, settings, Key::edDataFile);

    auto trimDaysCaption = [this] {
        m_ui->Label21->setText(Retention::trimDaysCaption(m_settings.spTrimDays()));
    };
    settings.onChange(Key::spTrimDays, this, trimDaysCaption);
    trimDaysCaption();
    // A change to any of the three retention keys reruns updateEnables, which reads the current
    // values afresh.
    for (Key k : {Key::rbSaveData, Key::rbNewData, Key::rbDontTrim})
        settings.onChange(k, this, [this] { updateEnables(); });
    updateEnables();

    connect(ui.edDataFile, &QLineEdit::editingFinished, this, &DataBackupPanel::edDataFileExit);
    connect(ui.btnBrowseBackup, &QPushButton::clicked, this,
            &DataBackupPanel::btnBrowseBackupClick);

    // Retention is only connected here and not kept as a member; after this, Label48 follows
    // whichever path Retention announces.
    connect(&retention, &Retention::dataFilePathShown, ui.Label48, &QLabel::setText);
    connect(&recorder, &Recorder::fileSizeTextChanged, ui.Label17, &QLabel::setText);
    connect(&recorder, &Recorder::recordingStatus, this,
            [this](const QString &text, const QColor &colour) {
                m_ui->lblRecordingStatus->setStyleSheet(
                    QStringLiteral("color: %1;").arg(colour.name()));
                m_ui->lblRecordingStatus->setText(text);
                // The colour is applied before the text, so the new text never shows in the
                // previous colour.
                m_ui->lblRecordingStatus->setVisible(
                    !text.isEmpty()); // no empty row while all is well
            });
    // The status row stays hidden until a status with text arrives.
    ui.lblRecordingStatus->hide();
    // Fills the path label at once instead of waiting for Retention's first signal.
    ui.Label48->setText(recorder.DataFilePath());
}

DataBackupPanel::~DataBackupPanel() = default;

void DataBackupPanel::showSkippedLines(const QString &text) {
    // The label is created on the first call only; later calls find it by its object name.
    auto *label = findChild<QLabel *>(QStringLiteral("lblSkippedLines"));
    if (!label) {
        label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblSkippedLines"));
        label->setStyleSheet(QStringLiteral("color: red;"));
        // The label is added as a new last row of the grid that holds lblRecordingStatus, spanning
        // five columns; it goes into the layout only when that layout is a QGridLayout.
        if (auto *grid =
                qobject_cast<QGridLayout *>(m_ui->lblRecordingStatus->parentWidget()->layout()))
            grid->addWidget(label, grid->rowCount(), 0, 1, 5);
    }
    label->setText(text);
    // An empty text hides the row, so a rebuild that skipped nothing clears an earlier notice.
    label->setVisible(!text.isEmpty());
}

void DataBackupPanel::updateEnables() {
    // The trim days, their caption and the trim time are enabled only while rbSaveData is set;
    // week and month are enabled only while rbNewData is set.
    const bool retain = m_settings.rbSaveData();
    for (QWidget *w :
         {static_cast<QWidget *>(m_ui->spTrimDays), static_cast<QWidget *>(m_ui->Label21),
          static_cast<QWidget *>(m_ui->DateTimePicker1)})
        w->setEnabled(retain);
    m_ui->rbWeek->setEnabled(m_settings.rbNewData());
    m_ui->rbMonth->setEnabled(m_settings.rbNewData());
}

void DataBackupPanel::showDataFilePath(const QString &path) {
    m_ui->Label48->setText(path);
}

void DataBackupPanel::TabSheet3Show() {
    // Asks the Recorder to publish the size again; the text reaches Label17 through the
    // fileSizeTextChanged connection made in the constructor.
    m_recorder.publishFileSize();
}

void DataBackupPanel::btnBrowseBackupClick() {
    // m_browse is GetFolder unless setFolderBrowser replaced it.
    const QString folder = m_browse(window());
    // A cancelled browser keeps the folder (an empty box would send the data file to "/").
    if (!folder.isEmpty())
        m_settings.set(Key::edDataFile, folder);
}

void DataBackupPanel::edDataFileExit() {
    // Stores the folder as Retention::withoutTrailingSeparator returns it, once the user leaves
    // the box.
    m_settings.set(Key::edDataFile, Retention::withoutTrailingSeparator(m_settings.edDataFile()));
}

QString DataBackupPanel::GetFolder(QWidget *owner) {
    // QFileDialog::getExistingDirectory returns an empty string when cancelled, which
    // btnBrowseBackupClick treats as "keep the folder"; an empty start directory leaves the first
    // folder to the dialog.
    return QFileDialog::getExistingDirectory(owner, QStringLiteral("Select folder"), QString(),
                                             QFileDialog::ShowDirsOnly);
}

} // namespace kelvora::store
