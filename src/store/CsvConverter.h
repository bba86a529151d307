#pragma once
#include "store/StampFormatter.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

namespace kelvora::store {

/// What a CSV file looks like: the date format of its first column, the cell delimiter and the
/// two axis titles of its header.
struct CsvFormat {
    QString dateFormat;
    QString delimiter;
    QString leftTitle;
    QString rightTitle;
    QLocale locale;
};

/// Turns data file lines into CSV rows: the time stamp becomes a date in the chosen format and
/// the other fields follow exactly as stored, separated by the delimiter. No quoting; CR LF after
/// every line.
class CsvConverter {
public:
    // Bytes of input between two progress reports.
    static constexpr qint64 ProgressStep = 1 << 20;
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Takes the output piece by piece; false stops the conversion.
    using Sink = std::function<bool(std::string_view bytes)>;

    explicit CsvConverter(const CsvFormat &format);

    // CsvDelimiter: ";" where the decimal separator is ",", otherwise ",".
    static QString delimiterFor(const QLocale &locale);

    std::string header() const;
    // One row for one line (without its line end), CR LF included.
    void appendRow(std::string_view line, std::string &out);
    // The header and a row for every line of a data file's bytes, handed to `sink` in pieces of
    // about a megabyte (a long history is never held twice in memory). False when the sink
    // refused a piece.
    bool convert(std::string_view text, const Sink &sink, const Progress &progress = {});
    std::string convert(std::string_view text);

    // Converts the data file at `dataPath` (a missing file gives the header alone) and replaces
    // `csvPath` with the result through a temporary file. False with `error` on failure; the
    // file at `csvPath` is then as it was.
    static bool convertFile(const QString &dataPath, const QString &csvPath,
                            const CsvFormat &format, QString *error, const Progress &progress = {});
    // The same conversion into a sink; false with `error` when the file cannot be read or the
    // sink refused a piece.
    static bool convertToSink(const QString &dataPath, const CsvFormat &format, const Sink &sink,
                              QString *error, const Progress &progress = {});

private:
    CsvFormat m_format;
    StampFormatter m_stamps;
    char m_delimiter;
};

} // namespace kelvora::store
