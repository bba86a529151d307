/*
 * Converts stored record lines into CSV text: convert splits the input at LF, appendRow formats
 * each line's stamp through m_stamps and copies the rest, and pieces of about a megabyte go to a
 * sink behind a header. convertToSink feeds it from a mapped data file; convertFile aims the sink
 * at an AtomicFile and commits only when every piece was accepted.
 */
#include "store/CsvConverter.h"

#include "core/AtomicFile.h"
#include "platform/FileSystem.h"
#include "store/RecordFormat.h"

#include <QFileInfo>

#include <charconv>

namespace kelvora::store {

namespace {
// The time stamp cell as the conversion reads it: a whole number, 0 otherwise.
qint64 stampOrZero(std::string_view text) {
    // One leading plus is dropped, so "+1700" reads 1700; an empty cell, a lone "+", trailing text
    // like "12a" or an out-of-range value give 0.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    qint64 value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return text.empty() || ec != std::errc() || ptr != end ? 0 : value;
}
} // namespace

// Only the delimiter's first character counts; an empty one falls back to a comma.
CsvConverter::CsvConverter(const CsvFormat &format)
    : m_format(format), m_stamps(format.dateFormat, format.locale),
      m_delimiter(format.delimiter.isEmpty() ? ',' : format.delimiter.at(0).toLatin1()) {}

QString CsvConverter::delimiterFor(const QLocale &locale) {
    return locale.decimalPoint() == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
}

std::string CsvConverter::header() const {
    const QString d{QLatin1Char(m_delimiter)};
    const QString line = QStringLiteral("Date-Time") + d + m_format.leftTitle + d +
                         m_format.rightTitle + d + QStringLiteral("High Temp. Alarm") + d +
                         QStringLiteral("Low Temp. Alarm") + d +
                         QStringLiteral("Low Battery Volts Alarm") + QStringLiteral("\r\n");
    return line.toStdString();
}

void CsvConverter::appendRow(std::string_view line, std::string &out) {
    // Every field separator becomes the delimiter (empty fields stay as empty cells); the time
    // stamp is what comes before the first delimiter.
    std::size_t first = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The stored separator and the delimiter both end the stamp.
        if (line[i] == FieldSeparator || line[i] == m_delimiter) {
            first = i;
            break;
        }
    }
    // A line with neither has stamp 0 and is copied whole behind it.
    const qint64 stamp = first == std::string_view::npos ? 0 : stampOrZero(line.substr(0, first));
    m_stamps.append(stamp, out);
    // The rest keeps the separator, which becomes the delimiter after the date; replacing from
    // `start` leaves the formatted date untouched.
    const std::string_view rest = first == std::string_view::npos ? line : line.substr(first);
    const std::size_t start = out.size();
    out.append(rest);
    for (std::size_t i = start; i < out.size(); ++i)
        if (out[i] == FieldSeparator)
            out[i] = m_delimiter;
    out += "\r\n";
}

bool CsvConverter::convert(std::string_view text, const Sink &sink, const Progress &progress) {
    constexpr std::size_t Piece = 1 << 20;
    std::string out = header();
    out.reserve(Piece + 4096);
    std::size_t pos = 0;
    qint64 nextReport = ProgressStep;
    const auto total = static_cast<qint64>(text.size());
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(pos, end - pos);
        // A CR before the LF is dropped; the row gets its own CR LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        appendRow(line, out);
        // Input ending in LF adds no empty row; an empty line inside it gives a row with stamp 0.
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
        // Flushing at Piece keeps memory near one piece plus one row.
        if (out.size() >= Piece) {
            if (!sink(out))
                return false;
            out.clear();
        }
        if (progress && static_cast<qint64>(pos) >= nextReport) {
            progress(static_cast<qint64>(pos), total);
            // Reports come at least ProgressStep bytes apart, whatever the line lengths.
            nextReport = static_cast<qint64>(pos) + ProgressStep;
        }
    }
    // The remainder goes out even when empty; empty input yields the header alone.
    if (!sink(out))
        return false;
    if (progress)
        progress(total, total);
    return true;
}

std::string CsvConverter::convert(std::string_view text) {
    std::string all;
    convert(text, [&all](std::string_view bytes) {
        all.append(bytes);
        return true;
    });
    return all;
}

bool CsvConverter::convertToSink(const QString &dataPath, const CsvFormat &format, const Sink &sink,
                                 QString *error, const Progress &progress) {
    CsvConverter converter(format);
    // A missing file is no error: the sink gets the header alone and progress reports (0, 0).
    if (!QFileInfo::exists(dataPath)) {
        if (!sink(converter.header())) {
            if (error)
                *error = QStringLiteral("Cannot write the CSV output");
            return false;
        }
        if (progress)
            progress(0, 0);
        return true;
    }
    const platform::MappedFile file(dataPath);
    if (!file.error().isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(dataPath, file.error());
        return false;
    }
    if (!converter.convert(file.view(), sink, progress)) {
        if (error)
            *error = QStringLiteral("Cannot write the CSV output");
        return false;
    }
    return true;
}

bool CsvConverter::convertFile(const QString &dataPath, const QString &csvPath,
                               const CsvFormat &format, QString *error, const Progress &progress) {
    core::AtomicFile out(csvPath);
    QString readError;
    const bool converted = convertToSink(
        dataPath, format,
        [&out](std::string_view bytes) {
            return out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        },
        &readError, progress);
    if (converted && out.commit())
        return true;
    // The output's own error text wins when set; otherwise convertToSink's message.
    if (error)
        *error = !out.errorString().isEmpty()
                     ? QStringLiteral("Cannot write %1: %2").arg(csvPath, out.errorString())
                     : readError;
    return false;
}

} // namespace kelvora::store
