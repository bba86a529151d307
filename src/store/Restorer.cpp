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

#ifdef Q_OS_UNIX
#endif

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

namespace kelvora::store {

using chart::ChartData;
using chart::SeriesId;

namespace {

constexpr qint64 SecsPerDay = 86400;
constexpr qint64 JulianDayOf1970 = 2440588;
constexpr int MaxFields = 6;
// One more than a Record holds, so that a line with too many fields is seen as such.
constexpr int SplitFields = MaxFields + 1;

// A line is replayed only when it is a whole Record: 3 or 6 fields (an empty value shifts the
// fields, two lines glued together make more), a time stamp of digits only and number fields
// that are plain numbers. Anything else is left out and counted.
bool isRecord(const std::string_view *fields, int count) {
    if (count != 3 && count != MaxFields)
        return false;
    if (!isTimeStamp(fields[0]))
        return false;
    for (int i = 1; i < count; ++i)
        if (!isPlainNumber(fields[i]))
            return false;
    return true;
}

// Walks the lines of a buffer; a line ends at LF, a CR before it is dropped.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : m_rest(text) {}
    bool next(std::string_view &line) {
        if (m_rest.empty())
            return false;
        const std::size_t lf = m_rest.find('\n');
        line = m_rest.substr(0, lf);
        m_rest = lf == std::string_view::npos ? std::string_view() : m_rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return true;
    }

private:
    std::string_view m_rest;
};

// A set-point text repeats from record to record: convert it only when it changes.
class CachedNumber {
public:
    std::optional<double> get(std::string_view text, const NumberReader &reader) {
        if (!m_valid || text != m_text) {
            m_text = text;
            m_value = reader.read(text);
            m_valid = true;
        }
        return m_value;
    }

private:
    std::string_view m_text;
    std::optional<double> m_value;
    bool m_valid = false;
};

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The time stamp of the first and the last record of the buffer.
std::pair<qint64, qint64> firstAndLastStamp(std::string_view text) {
    std::string_view fields[SplitFields];
    qint64 first = 0, last = 0;
    bool any = false;
    LineCursor lines(text);
    std::string_view line;
    while (lines.next(line)) {
        if (isRecord(fields, splitRecordLine(line, fields, SplitFields))) {
            first = readStamp(fields[0]);
            any = true;
            break;
        }
    }
    // Backwards from the end for the last record.
    std::size_t end = text.size();
    while (any && end > 0) {
        std::size_t start = text.rfind('\n', end - 1);
        start = start == std::string_view::npos ? 0 : start + 1;
        std::string_view l = text.substr(start, end - start);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.remove_suffix(1);
        if (isRecord(fields, splitRecordLine(l, fields, SplitFields))) {
            last = readStamp(fields[0]);
            break;
        }
        end = start == 0 ? 0 : start - 1;
    }
    return {first, last};
}

/// One pass over the records into plain chart data.
class Replay {
public:
    Replay(ChartData &data, const NumberReader &reader, const QLocale &locale, int chartDays,
           int &restoreLastHour)
        : m_data(data), m_reader(reader), m_locale(locale), m_chartDays(chartDays),
          m_restoreLastHour(restoreLastHour) {}

    void setSetPoints(double high, double low, std::optional<double> batt) {
        m_edHigh = high;
        m_edLow = low;
        m_edBatt = batt;
    }

    void record(const std::string_view *f, int count) {
        const qint64 t = readStamp(f[0]);
        if (count >= MaxFields) {
            m_highText = f[3];
            m_lowText = f[4];
            m_battText = f[5];
        }
        if (auto v = m_reader.read(f[1]))
            m_left = static_cast<float>(*v);
        if (auto v = m_reader.read(f[2]))
            m_right = static_cast<float>(*v);
        const double high = m_highCache.get(m_highText, m_reader).value_or(m_edHigh);
        const double low = m_lowCache.get(m_lowText, m_reader).value_or(m_edLow);
        if (auto v = m_battCache.get(m_battText, m_reader))
            m_batt = *v;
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
        m_lastLeftText = f[1];
        m_lastRightText = f[2];
    }

    float left() const { return m_left; }
    float right() const { return m_right; }
    std::string_view lastLeftText() const { return m_lastLeftText; }
    std::string_view lastRightText() const { return m_lastRightText; }
    const QString &monthText() const { return m_monthText; }
    const QString &lastMonthText() const { return m_lastMonthText; }

private:
    QString labelFor(qint64 t) {
        const qint64 day = floorDiv(t, SecsPerDay);
        const int hour = static_cast<int>((t - day * SecsPerDay) / 3600);
        if (day != m_day || m_monthText.isEmpty())
            enterDay(day);
        QString label;
        if (hour != m_restoreLastHour) {
            m_restoreLastHour = hour;
            label = chart::restoreHourLabel(hour, m_chartDays);
        }
        if (hour == 0 && !label.isEmpty()) // only "00:00" survives at hour 0
            label = core::formatDateTime(QStringLiteral("ddd dd"), m_midnight, m_locale);
        if (hour == 0 && m_monthText != m_lastMonthText) {
            m_lastMonthText = m_monthText;
            label = m_monthText + QLatin1Char(' ') +
                    core::formatDateTime(QStringLiteral("dd"), m_midnight, m_locale);
        }
        return label;
    }

    void enterDay(qint64 day) {
        m_day = day;
        m_midnight = QDateTime(QDate::fromJulianDay(JulianDayOf1970 + day), QTime(0, 0), Qt::UTC);
        m_monthText = core::formatDateTime(QStringLiteral("mmm"), m_midnight, m_locale);
    }

    ChartData &m_data;
    const NumberReader &m_reader;
    const QLocale &m_locale;
    const int m_chartDays;
    int &m_restoreLastHour;
    double m_edHigh = 0.0, m_edLow = 0.0;
    std::optional<double> m_edBatt;
    std::string_view m_highText, m_lowText, m_battText{"0"};
    CachedNumber m_highCache, m_lowCache, m_battCache;
    float m_left = 0.0f, m_right = 0.0f;
    double m_batt = 0.0;
    std::string_view m_lastLeftText, m_lastRightText;
    qint64 m_day = 0;
    QDateTime m_midnight;
    QString m_monthText, m_lastMonthText;
};

QString fromView(std::string_view v) {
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
    return QStringLiteral("(Less than 1 day's data available)");
}

RestoreResult Restorer::RestoreData(const QString &path) {
    RestoreResult result;
    if (!QFileInfo::exists(path) || QFileInfo(path).isDir()) {
        Q_EMIT daysAvailableTextChanged(QStringLiteral("(There is no chart data available.)"));
        return result;
    }
    result.fileFound = true;
    const platform::MappedFile bytes(path);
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
        m_model.replaceData(std::move(data), m_model.MonthText(), QString());
        throw std::runtime_error(
            QStringLiteral("The data file %1 holds no records").arg(path).toStdString());
    }
    const auto [first, last] = firstAndLastStamp(text);
    m_daysAvailable = (last - first) / SecsPerDay;
    result.daysAvailable = m_daysAvailable;
    Q_EMIT daysAvailableTextChanged(daysAvailableText(m_daysAvailable));

    const NumberReader reader(m_locale);
    const auto high = core::parseNumber(m_settings.edHigh(), m_locale);
    const auto low = core::parseNumber(m_settings.edLow(), m_locale);
    if (!high || !low) {
        m_model.replaceData(std::move(data), m_model.MonthText(), QString());
        throw std::runtime_error(
            core::notAFloatText(!high ? m_settings.edHigh() : m_settings.edLow()).toStdString());
    }
    data.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') + 1));
    Replay replay(data, reader, m_locale, chartDays, m_restoreLastHour);
    replay.setSetPoints(*high, *low, core::parseNumber(m_settings.edBattVolts(), m_locale));

    std::string_view fields[SplitFields];
    LineCursor lines(text);
    std::string_view line;
    while (lines.next(line)) {
        const int count = splitRecordLine(line, fields, SplitFields);
        if (!isRecord(fields, count)) {
            ++result.skipped;
            continue;
        }
        replay.record(fields, count);
        ++result.records;
    }
    data.updatePanMode(pagePoints);
    m_model.replaceData(std::move(data), replay.monthText(), replay.lastMonthText());
    if (result.records > 0) {
        m_shared.reading.LeftText = fromView(replay.lastLeftText());
        m_shared.reading.RightText = fromView(replay.lastRightText());
    }
    m_shared.reading.LeftValue = replay.left();
    m_shared.reading.RightValue = replay.right();
    readingLock.unlock();

    m_recorder.publishFileSize();
    if (result.skipped > 0)
        Q_EMIT linesSkipped(result.skipped, QStringLiteral("%1 malformed lines skipped in %2")
                                                .arg(result.skipped)
                                                .arg(QFileInfo(path).fileName()));
    Q_EMIT replayFinished();
    return result;
}

} // namespace kelvora::store
