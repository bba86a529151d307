/*
 * Rebuilds the chart from a data file of Records and puts the last replayed reading back into the
 * shared state. RestoreData maps the file, finds its first and last time stamp for the
 * days-available text, then holds ReadingLock while one RecordReader walks every line and each
 * whole Record goes to a Replay. Replay carries set points and values from Record to Record and
 * appends one point per series with its label into a ChartData taken from the model's replay base,
 * which finally replaces the model's data. Replay writes the last labelled hour through a
 * reference to the Restorer's m_restoreLastHour, so that hour outlives the replay.
 */
#include "store/Restorer.h"

#include "chart/ChartModel.h"
#include "chart/LabelRules.h"
#include "core/LocaleFormat.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/FileSystem.h"
#include "store/FileSize.h"
#include "store/RecordFormat.h"
#include "store/Recorder.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

namespace kelvora::store {

using chart::ChartData;
using chart::SeriesId;

namespace {

constexpr qint64 SecsPerDay = 86400;
// The Julian day number of 1970-01-01: adding a day count since 1970 gives the QDate of that day.
constexpr qint64 JulianDayOf1970 = 2440588;
// Enough room for the points of the whole file, from the line length of its first part: counting
// every line first would cost as much as reading them.
std::size_t estimatedLines(std::string_view text) {
    const std::string_view sample = text.substr(0, 1 << 16);
    const auto lines = static_cast<std::size_t>(std::count(sample.begin(), sample.end(), '\n'));
    if (sample.size() == text.size() || lines == 0)
        return lines + 1;
    // The sample's line count is scaled by how many samples fit in the file, plus 5% and 16 spare.
    // For a 1 MiB file whose first 65536 bytes hold 2000 lines: 16 × 2000 × 21 / 20 + 16 = 33616.
    return text.size() / sample.size() * lines * 21 / 20 + 16;
}

qint64 floorDiv(qint64 a, qint64 b) {
    // Rounds toward minus infinity rather than toward zero: floorDiv(-1, 86400) is -1, so a stamp
    // just before 1970 falls on day -1 and not day 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The time stamp of the first and the last record of the buffer.
std::pair<qint64, qint64> firstAndLastStamp(std::string_view text, const RecordReader &reader) {
    RecordLine record;
    qint64 first = 0, last = 0;
    bool any = false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (reader.next(text, pos, record)) {
            first = record.stamp;
            any = true;
            break;
        }
    }
    // Backwards from the end for the last record.
    std::size_t end = text.size();
    // With no whole Record found going forward, none exists, and both stamps stay 0.
    while (any && end > 0) {
        std::size_t start = text.rfind('\n', end - 1);
        start = start == std::string_view::npos ? 0 : start + 1;
        // On the first pass a file ending in a line end gives an empty piece here, which fails to
        // read, so the walk steps back a line.
        std::string_view l = text.substr(start, end - start);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.remove_suffix(1);
        if (reader.read(l, record)) {
            last = record.stamp;
            break;
        }
        // end moves onto the LF before this line, so the next rfind starts one byte earlier and
        // finds the start of the line before.
        end = start == 0 ? 0 : start - 1;
    }
    return {first, last};
}

/// One pass over the records into plain chart data.
class Replay {
public:
    Replay(ChartData &data, const QLocale &locale, int chartDays, int &restoreLastHour)
        : m_data(data), m_locale(locale), m_chartDays(chartDays),
          m_restoreLastHour(restoreLastHour) {}

    void setSetPoints(double high, double low, std::optional<double> batt) {
        m_edHigh = high;
        m_edLow = low;
        m_edBatt = batt;
    }

    void record(const RecordLine &r) {
        const qint64 t = r.stamp;
        // Only a six-field Record replaces the set points. A field written with the other decimal
        // separator becomes nullopt, and the high and low lines then fall back to the edit boxes.
        if (r.fields == RecordLine::MaxFields) {
            m_high = r.value[3];
            m_low = r.value[4];
            m_battSet = r.value[5];
        }
        // A value that did not convert keeps the previous one, so the line continues flat instead
        // of dropping to 0.
        if (r.value[1])
            m_left = static_cast<float>(*r.value[1]);
        if (r.value[2])
            m_right = static_cast<float>(*r.value[2]);
        const double high = m_high.value_or(m_edHigh);
        const double low = m_low.value_or(m_edLow);
        // The battery line keeps its last value when neither the Record nor the edit box gives a
        // number.
        if (m_battSet)
            m_batt = *m_battSet;
        else if (m_edBatt)
            m_batt = *m_edBatt;

        const QString label = labelFor(t);
        m_data.noteReadingStamp(t);
        if (!label.isEmpty())
            m_data.bottomMarginPercent = 2;
        m_data.appendLabelled(m_batt, label);
        m_data.append(SeriesId::HighSetPoint, high);
        m_data.append(SeriesId::LowSetPoint, low);
        m_data.append(SeriesId::Battery, m_right);
        m_data.append(SeriesId::Temperature, m_left);
        m_data.widenLeftAxis(m_left);
        m_data.followWindow();
        // These views point into the mapped file and are only valid until RestoreData returns.
        m_lastLeftText = r.text[1];
        m_lastRightText = r.text[2];
    }

    float left() const { return m_left; }
    float right() const { return m_right; }
    std::string_view lastLeftText() const { return m_lastLeftText; }
    std::string_view lastRightText() const { return m_lastRightText; }
    const QString &monthText() const { return m_monthText; }
    const QString &lastMonthText() const { return m_lastMonthText; }

private:
    QString labelFor(qint64 t) {
        // Records come in order: most fall into the day of the one before.
        if (t - m_dayStart >= SecsPerDay || t < m_dayStart || m_monthText.isEmpty())
            enterDay(floorDiv(t, SecsPerDay));
        const int hour = static_cast<int>((t - m_dayStart) / 3600);
        QString label;
        // m_restoreLastHour is shared with the Restorer, so an hour already labelled in a previous
        // replay or by the live plot gets no second label.
        if (hour != m_restoreLastHour) {
            m_restoreLastHour = hour;
            label = chart::restoreHourLabel(hour, m_chartDays);
        }
        if (hour == 0 && !label.isEmpty()) // only "00:00" survives at hour 0
            label = core::formatDateTime(QStringLiteral("ddd dd"), m_midnight, m_locale);
        // The month label needs hour 0, not just a new month: if a month's first Records start at
        // 05:00, the month text waits for the next Record in hour 0.
        if (hour == 0 && m_monthText != m_lastMonthText) {
            m_lastMonthText = m_monthText;
            label = m_monthText + QLatin1Char(' ') +
                    core::formatDateTime(QStringLiteral("dd"), m_midnight, m_locale);
        }
        return label;
    }

    void enterDay(qint64 day) {
        m_dayStart = day * SecsPerDay;
        // Built in UTC so that formatting adds no time-zone shift to the day's date.
        m_midnight = QDateTime(QDate::fromJulianDay(JulianDayOf1970 + day), QTime(0, 0), Qt::UTC);
        m_monthText = core::formatDateTime(QStringLiteral("mmm"), m_midnight, m_locale);
    }

    ChartData &m_data;
    const QLocale &m_locale;
    const int m_chartDays;
    int &m_restoreLastHour;
    double m_edHigh = 0.0, m_edLow = 0.0;
    std::optional<double> m_edBatt;
    // The set points carried from Record to Record; before the first one of six fields the
    // high and low lines follow the edit boxes and the battery line lies at 0.
    std::optional<double> m_high, m_low, m_battSet{0.0};
    float m_left = 0.0f, m_right = 0.0f;
    double m_batt = 0.0;
    std::string_view m_lastLeftText, m_lastRightText;
    qint64 m_dayStart = 0; // of the day of the last record, in wall-clock seconds
    QDateTime m_midnight;
    QString m_monthText, m_lastMonthText;
};

QString fromView(std::string_view v) {
    // Copies the bytes, which must happen before the mapped file is released at the end of
    // RestoreData.
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

} // namespace

Restorer::Restorer(chart::ChartModel &model, Recorder &recorder, core::Settings &settings,
                   core::SharedState &shared, QLocale locale, QObject *parent)
    : QObject(parent), m_model(model), m_recorder(recorder), m_settings(settings), m_shared(shared),
      m_locale(std::move(locale)) {}

QString Restorer::daysAvailableText(qint64 days) {
    if (days >= 1)
        return QStringLiteral("(Data available for %1 days)").arg(days);
    // Covers 0 and negative counts too; a negative count arises when the last Record's stamp is
    // older than the first's.
    return QStringLiteral("(Less than 1 day's data available)");
}

RestoreResult Restorer::RestoreData(const QString &path) {
    RestoreResult result;
    // A missing file is no error: fileFound stays false and nothing is thrown.
    if (!QFileInfo::exists(path) || QFileInfo(path).isDir()) {
        Q_EMIT daysAvailableTextChanged(QStringLiteral("(There is no chart data available.)"));
        return result;
    }
    result.fileFound = true;
    const platform::MappedFile bytes(path);
    // Thrown before ReadingLock is taken, so the chart and the live values stay untouched.
    if (!bytes.error().isEmpty())
        throw std::runtime_error(
            QStringLiteral("Cannot open %1: %2").arg(path, bytes.error()).toStdString());
    const std::string_view text = bytes.view();

    std::unique_lock readingLock(m_shared.ReadingLock);
    m_shared.reading.LeftValue = 0.0f;
    m_shared.reading.RightValue = 0.0f;
    const int chartDays = m_settings.spChartDays();
    const qint64 pagePoints = chartDays * m_model.pointsPerDay();
    m_model.setPagePoints(pagePoints);
    ChartData data = m_model.replayBase();
    data.bottom = {0.0, static_cast<double>(pagePoints)};

    if (text.empty()) {
        // The chart is cleared to the empty base before the throw, and readingLock is released as
        // the exception leaves.
        m_model.replaceData(std::move(data), m_model.MonthText(), QString());
        throw std::runtime_error(
            QStringLiteral("The data file %1 holds no records").arg(path).toStdString());
    }
    const RecordReader reader(m_locale);
    const auto [first, last] = firstAndLastStamp(text, reader);
    // Whole days by integer division: stamps 100000 s apart give 1.
    m_daysAvailable = (last - first) / SecsPerDay;
    result.daysAvailable = m_daysAvailable;
    Q_EMIT daysAvailableTextChanged(daysAvailableText(m_daysAvailable));

    const auto high = core::parseSettingNumber(m_settings.edHigh(), m_locale);
    const auto low = core::parseSettingNumber(m_settings.edLow(), m_locale);
    // Only high and low must be numbers; an unreadable battery set point only means the battery
    // line follows the Records.
    if (!high || !low) {
        m_model.replaceData(std::move(data), m_model.MonthText(), QString());
        throw std::runtime_error(
            core::notAFloatText(!high ? m_settings.edHigh() : m_settings.edLow()).toStdString());
    }
    data.reserve(estimatedLines(text));
    Replay replay(data, m_locale, chartDays, m_restoreLastHour);
    replay.setSetPoints(*high, *low, core::parseSettingNumber(m_settings.edBattVolts(), m_locale));

    RecordLine record;
    for (std::size_t pos = 0; pos < text.size();) {
        // next always moves pos past the line, so a skipped line cannot stall the loop.
        if (!reader.next(text, pos, record)) {
            ++result.skipped;
            continue;
        }
        replay.record(record);
        ++result.records;
    }
    data.updatePanMode(pagePoints);
    m_model.replaceData(std::move(data), replay.monthText(), replay.lastMonthText());
    // With no Record replayed, the texts keep their old content while the values stay at the 0 set
    // above.
    if (result.records > 0) {
        m_shared.reading.LeftText = fromView(replay.lastLeftText());
        m_shared.reading.RightText = fromView(replay.lastRightText());
    }
    m_shared.reading.LeftValue = replay.left();
    m_shared.reading.RightValue = replay.right();
    // Released before the signals, so their receivers do not run while ReadingLock is held.
    readingLock.unlock();

    m_recorder.publishFileSize();
    Q_EMIT linesSkipped(result.skipped, result.skipped == 0
                                            ? QString()
                                            : QStringLiteral("%1 malformed lines skipped in %2")
                                                  .arg(result.skipped)
                                                  .arg(QFileInfo(path).fileName()));
    Q_EMIT replayFinished();
    return result;
}

} // namespace kelvora::store
