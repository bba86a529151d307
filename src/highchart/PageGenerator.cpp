/*
 * Builds the HighChart web page from the data file and a template. CreateHighChart takes the
 * latest reading's texts from SharedState under ReadingLock and selects the period's records
 * through DataFileTail. It turns those records into script arrays with buildDataTexts and fills
 * the user's template, or the built-in one, with them and the settings. The result is written
 * atomically into the web folder. m_runLock serialises runs because the tail index persists
 * between them.
 */
#include "highchart/PageGenerator.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/LocaleFormat.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "highchart/DataText.h"
#include "highchart/HighChartRules.h"
#include "highchart/PageTemplate.h"
#include "store/Restorer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kelvora::highchart {

namespace {

[[noreturn]] void fail(const QString &text) {
    throw std::runtime_error(text.toStdString());
}

qint64 nowStamp(const core::Clock &clock) {
    const QDateTime now = clock.now();
    // Rounds to the nearest second, so 12:00:00.500 counts as 12:00:01.
    return core::wallClockStamp(now) + (now.time().msec() >= 500 ? 1 : 0);
}

QByteArray scriptNumber(double value) {
    // The C locale without group separators makes the number text the script reads independent of
    // the user's locale.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return core::formatFixed(value, c).toUtf8();
}

} // namespace

PageGenerator::PageGenerator(core::Settings &settings, core::SharedState &shared,
                             const core::Clock &clock, QString webFolder, QObject *parent)
    : QObject(parent), m_settings(settings), m_shared(shared), m_clock(clock),
      m_webFolder(std::move(webFolder)) {}

QString PageGenerator::noDataText() {
    return QStringLiteral("No data is being received from the ESP8266 Sender");
}

QString PageGenerator::pagePath() const {
    return m_webFolder + QLatin1Char('/') + m_settings.edHighChartName();
}

QString PageGenerator::templatePath() const {
    return m_webFolder + QLatin1Char('/') + QLatin1String(TemplateFileName);
}

void PageGenerator::setDaysAvailable(qint64 days) {
    m_daysAvailable = days;
}

bool PageGenerator::writeBuiltInTemplate(QString *error) const {
    QFile file(templatePath());
    const QByteArray text = builtInTemplate();
    // Fails on an open error, a short write or a failed flush; the error text is passed back only
    // when the caller gives a place for it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
        !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray PageGenerator::loadTemplate() const {
    QFile user(templatePath());
    // Without a user template the built-in one is used; a user template that exists but cannot be
    // read throws instead of falling back.
    if (!user.exists())
        return builtInTemplate();
    if (!user.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read %1: %2").arg(user.fileName(), user.errorString()));
    QByteArray text = user.readAll();
    if (user.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read %1: %2").arg(user.fileName(), user.errorString()));
    return text;
}

bool PageGenerator::CreateHighChart() {
    // Serialises runs, since m_tail keeps its index between calls and is meant for one user at a
    // time.
    std::lock_guard run(m_runLock);
    // A run asked for by a reading starts once that reading has been processed (its handler
    // holds ReadingLock until then), and takes the reading's texts as they are now.
    PageValues v;
    {
        std::lock_guard reading(m_shared.ReadingLock);
        v.rssi = m_shared.reading.RssiText.toUtf8();
        v.time = m_shared.reading.TimeText.toUtf8();
    }
    // An unset callback counts as no data file, and the run writes nothing.
    const QString dataFile = m_dataFilePath ? m_dataFilePath() : QString();
    const QString name = m_settings.edHighChartName();
    // A page on the template's name would destroy the user's template.
    if (dataFile.isEmpty() || !QFileInfo(dataFile).isFile() || name.size() < 5 ||
        isTemplateName(name))
        return false;

    // With 2 days set, the period starts 172800 seconds before now.
    const qint64 threshold = nowStamp(m_clock) - qint64(m_settings.spHighChartDays()) * 86400;
    const DataSlice slice =
        m_tailReading ? m_tail.read(dataFile, threshold) : DataFileTail::readWhole(dataFile);
    if (slice.empty)
        return false;

    // Whole days between the file's first and last line, truncated, so 1.9 days count as 1.
    const qint64 days = (slice.lastStamp - slice.firstStamp) / 86400;
    m_daysAvailable = days;
    Q_EMIT daysAvailableChanged(days, store::Restorer::daysAvailableText(days));

    const std::size_t start = startIndex(slice.lines, threshold);
    const DataTexts data = buildDataTexts(std::span(slice.lines).subspan(start));
    const QByteArray templateText = loadTemplate();

    // An unset callback counts as signal present.
    const bool lost = m_signalLost && m_signalLost();
    {
        std::lock_guard reading(m_shared.ReadingLock);
        // The no-data text is also left in SharedState and is cleared there once the signal is
        // back.
        m_shared.NoDataText = lost ? noDataText() : QString();
        v.noData = m_shared.NoDataText.toUtf8();
    }
    const int period = m_settings.spHighChartDays();
    v.title = m_settings.edTitle().toUtf8();
    v.verticalGrid = m_settings.cbVGrid() ? "1" : "0";
    const QString tick = m_settings.cbTickInterval();
    // "Auto" becomes the script's null; any other text goes in as typed.
    v.tickInterval = tick == QLatin1String("Auto") ? QByteArray("null") : tick.toUtf8();
    // Shows the smaller of the data's days and the period while the word follows the period: 3
    // days of data for a 7-day period give "Chart for 3 days".
    const QString shown = days < period ? QString::number(days) : QString::number(period);
    v.days =
        (QStringLiteral("Chart for ") + shown + QLatin1Char(' ') + periodWord(period)).toUtf8();
    // The degree sign is written as the script escape \xB0.
    v.leftAxis = m_settings.edLeftAxis().replace(QChar(0xB0), QStringLiteral("\\xB0")).toUtf8();
    v.rightAxis = m_settings.edRightAxis().toUtf8();
    v.rightMin = scriptNumber(m_settings.RightMin());
    v.rightMax = scriptNumber(m_settings.RightMax());
    v.leftData = data.left();
    v.rightData = data.right();

    // Written whole and flushed here, on the page's thread: left to the system's writeback, the
    // flush would fall into the next reading's own flush to disk.
    QString error;
    if (!core::writeFileAtomically(pagePath(), fillTemplate(templateText, v), &error))
        fail(QStringLiteral("Cannot write %1: %2").arg(pagePath(), error));
    return true;
}

} // namespace kelvora::highchart
