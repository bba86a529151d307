// The System Settings page's store controls: the CSV date format box with its refused keys and
// preview, export and conversion with their dialogs and the 7-point rule, and the data backup
// group's enables, captions and folder box.
#include "pipeline/PipelineRig.h"
#include "store/Retention.h"
#include "store/widgets/CsvPanel.h"
#include "store/widgets/DataBackupPanel.h"
#include "ui_CsvPanel.h"
#include "ui_DataBackupPanel.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::store;
using core::Key;

namespace {

struct PageRig : test::PipelineRig {
    // Clock at 14:30 on 15 June 2024; the CSV panel gets dialogs that log each request and answer
    // with saveAnswer or openAnswer, an empty answer acting as cancel.
    explicit PageRig(QLocale loc = QLocale(QLocale::English, QLocale::UnitedStates))
        : test::PipelineRig(loc, QDateTime(QDate(2024, 6, 15), QTime(14, 30))),
          retention(settings, recorder, restorer, model, clock, locale),
          csv(settings, recorder, clock, locale), backup(settings, recorder, retention) {
        settings.set(Key::CsvDateFormat, QStringLiteral("yyyy mm dd-HH:mm"));
        CsvPanel::Dialogs d;
        d.saveCsv = [this](const QString &folder) {
            asked << "save " + folder;
            return saveAnswer;
        };
        d.openData = [this](const QString &folder, const QString &file) {
            asked << "open " + folder + " " + file;
            return openAnswer;
        };
        d.message = [this](const QString &text) { messages << text; };
        d.beep = [this] { ++beeps; };
        csv.setDialogs(d);
        // The panel's point count is the temperature series length, which the 7-point rule checks.
        csv.setPointCount([this] { return model.count(chart::SeriesId::Temperature); });
    }
    // n readings 20, 21 … five minutes apart; each call starts again at 20.
    void readings(int n) {
        for (int i = 0; i < n; ++i) {
            reading(QString::number(20 + i), "3.9");
            clock.advanceSecs(300);
        }
    }
    QByteArray readAll(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Retention retention;
    CsvPanel csv;
    DataBackupPanel backup;
    QStringList asked, messages;
    QString saveAnswer, openAnswer;
    int beeps = 0;
};

} // namespace

TEST(CsvControls, CommaAndSemicolonBeepAndAreRefusedOthersChangeThePreview) {
    PageRig rig;
    QComboBox *combo = rig.csv.form()->ComboBox1;
    EXPECT_EQ(combo->count(), 5);
    // In the preview the mm before the day is the month, 06, and the mm after HH: is the minutes,
    // 30.
    EXPECT_EQ(rig.csv.form()->Label46->text(), "2024 06 15-14:30");
    combo->lineEdit()->setFocus();
    combo->lineEdit()->end(false);
    // Each refused key beeps and leaves the format as it was.
    QTest::keyClicks(combo->lineEdit(), ",;");
    EXPECT_EQ(rig.beeps, 2);
    EXPECT_EQ(rig.settings.CsvDateFormat(), "yyyy mm dd-HH:mm");
    QTest::keyClicks(combo->lineEdit(), " ddd");
    EXPECT_EQ(rig.settings.CsvDateFormat(), "yyyy mm dd-HH:mm ddd");
    // ddd adds the short weekday, Sat for 15 June 2024.
    EXPECT_EQ(rig.csv.form()->Label46->text(), "2024 06 15-14:30 Sat");
    combo->setCurrentIndex(4);
    EXPECT_EQ(rig.csv.form()->Label46->text(), "15 Jun 2024-14:30");
    // Label94 shows "," under the us locale and ";" under German.
    EXPECT_EQ(rig.csv.form()->Label94->text(), "[ , ]");
    EXPECT_EQ(PageRig(QLocale(QLocale::German, QLocale::Germany)).csv.form()->Label94->text(),
              "[ ; ]");
}

TEST(CsvControls, ExportNeedsSevenPointsThenWritesTheCurrentFile) {
    PageRig rig;
    rig.readings(6);
    rig.csv.btnExportClick();
    // Six points is below seven, so only a message and no dialog.
    EXPECT_EQ(rig.messages, QStringList{"Not enough data to export"});
    EXPECT_TRUE(rig.asked.isEmpty()) << "no dialog";
    rig.csv.btnConvertClick();
    // Conversion has its own message, ending with a full stop.
    EXPECT_EQ(rig.messages.last(), "Not enough data to export.");

    rig.readings(1);
    rig.saveAnswer = rig.dir.filePath("out.csv");
    QSignalSpy done(&rig.csv, &CsvPanel::conversionFinished);
    rig.csv.btnExportClick();
    // The save dialog is offered the data file's folder.
    EXPECT_EQ(rig.asked, QStringList{"save " + rig.dir.path()});
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    const QList<QByteArray> lines = rig.readAll(rig.saveAnswer).split('\n');
    ASSERT_EQ(lines.size(), 9); // header, 7 rows, nothing after the last CR LF
    EXPECT_EQ(lines[1], "2024 06 15-14:30,20,3.9,20.0,3.5,3.00\r");
    // The seventh row is the second call's first reading at 15:00, so its value is again 20.
    EXPECT_EQ(lines[7], "2024 06 15-15:00,20,3.9,20.0,3.5,3.00\r");

    // A cancelled dialog writes nothing.
    rig.saveAnswer.clear();
    QFile::remove(rig.dir.filePath("out.csv"));
    rig.csv.btnExportClick();
    EXPECT_FALSE(rig.csv.busy());
    EXPECT_FALSE(QFile::exists(rig.dir.filePath("out.csv")));
}

TEST(CsvControls, ConversionOfAnotherFileProposesItsOwnFolder) {
    PageRig rig;
    rig.readings(7);
    QDir(rig.dir.path()).mkdir("other");
    const QString other = rig.dir.filePath("other/old.txt");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1718461800\x01"
                "1\x01"
                "2\r\n");
    }
    rig.openAnswer = other;
    rig.saveAnswer = rig.dir.filePath("other/old.csv");
    QSignalSpy done(&rig.csv, &CsvPanel::conversionFinished);
    rig.csv.btnConvertClick();
    // The open dialog starts in the data folder with the current file; save then proposes the
    // chosen file's own folder.
    EXPECT_EQ(rig.asked, (QStringList{"open " + rig.dir.path() + " " + rig.dataFile(),
                                      "save " + rig.dir.filePath("other")}));
    ASSERT_TRUE(done.wait(10000));
    // A three-field line converts to a row with just those fields, its stamp written in the date
    // format.
    EXPECT_TRUE(rig.readAll(rig.saveAnswer).endsWith("\r\n2024 06 15-14:30,1,2\r\n"));

    // A CSV that cannot be written is reported.
    rig.saveAnswer = rig.dir.filePath("gone/old.csv");
    rig.csv.btnConvertClick();
    ASSERT_TRUE(done.wait(10000));
    // conversionFinished carries false, and the message names the path.
    EXPECT_FALSE(done.last().at(0).toBool());
    EXPECT_TRUE(rig.messages.last().contains("gone/old.csv"));
}

TEST(DataBackupGroup, EnablesCaptionsAndTheFolderBox) {
    PageRig rig;
    Ui::DataBackupPanel &ui = *rig.backup.form();
    // In the default mode the trim controls are on and the week choice off.
    EXPECT_TRUE(ui.spTrimDays->isEnabled());
    EXPECT_FALSE(ui.rbWeek->isEnabled());
    ui.rbNewData->click();
    EXPECT_TRUE(rig.settings.rbNewData());
    EXPECT_FALSE(ui.spTrimDays->isEnabled());
    EXPECT_FALSE(ui.DateTimePicker1->isEnabled());
    EXPECT_TRUE(ui.rbWeek->isEnabled());
    // Label48 shows the file the new choice will write, here the monthly one.
    EXPECT_EQ(ui.Label48->text(), rig.dir.filePath("2024-06-data.txt"));
    ui.rbWeek->click();
    EXPECT_FALSE(rig.settings.rbMonth());
    EXPECT_EQ(ui.Label48->text(), rig.dir.filePath("2024-06-02-data.txt"));
    ui.rbDontTrim->click();
    // Don't-trim turns off the month and week choice and points back to data.txt.
    EXPECT_FALSE(ui.rbMonth->isEnabled());
    EXPECT_EQ(ui.Label48->text(), rig.dir.filePath("data.txt"));

    ui.spTrimDays->setValue(1);
    EXPECT_EQ(ui.Label21->text(), "day and trim daily at");
    ui.spTrimDays->setValue(2);
    EXPECT_EQ(ui.Label21->text(), "days and trim daily at");

    ui.edDataFile->setText(rig.dir.path() + "/");
    rig.settings.set(Key::edDataFile, ui.edDataFile->text());
    // Leaving the box drops the trailing "/".
    rig.backup.edDataFileExit();
    EXPECT_EQ(rig.settings.edDataFile(), rig.dir.path());

    QString pick;
    rig.backup.setFolderBrowser([&](QWidget *) { return pick; });
    // An empty folder from the browser counts as cancel.
    rig.backup.btnBrowseBackupClick(); // cancelled
    EXPECT_EQ(rig.settings.edDataFile(), rig.dir.path());
    pick = "/srv/logs";
    rig.backup.btnBrowseBackupClick();
    EXPECT_EQ(ui.edDataFile->text(), "/srv/logs");
}
