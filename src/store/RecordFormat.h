#pragma once
#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace kelvora::store {

/// Separator of the data file's fields (SOH).
constexpr char FieldSeparator = '\x01';

/// One line of the data file: time stamp, left and right value as received, the three set-point
/// texts; SOH between the fields and CR LF at the end. UTF-8, which reads back unchanged.
QByteArray formatRecord(qint64 stamp, const QString &left, const QString &right,
                        const QString &high, const QString &low, const QString &batt);

/// Cuts a line into its fields: split at every SOH, empty pieces dropped, a quote (' or ") runs on
/// to its matching quote with separators inside. Fills at most `maxFields` views and returns the
/// number of fields the line holds. The views point into the line.
int splitRecordLine(std::string_view line, std::string_view *fields, int maxFields);

/// A time stamp field; one that is not a whole number counts as 0.
qint64 readStamp(std::string_view field);

/// Reads numbers written with the locale's decimal separator, as core::parseNumber does, without
/// building a QString for the plain forms ("-12", "21.5") that make up nearly every data file.
class NumberReader {
public:
    explicit NumberReader(const QLocale &locale);
    std::optional<double> read(std::string_view text) const;

private:
    QLocale m_locale;
    char m_point = '.';
    bool m_asciiPoint = true;
};

/// One line of the data file as the restore reads it.
struct RecordLine {
    static constexpr int MaxFields = 6;
    int fields = 0; // 3 or 6 in a well-formed line
    qint64 stamp = 0;
    // The fields' bytes. Set points that repeat those of an earlier line may be viewed there.
    std::string_view text[MaxFields];
    // The number of fields 1..5 in the system's format; nullopt for a plain number written with
    // the other decimal separator (a file moved between systems).
    std::optional<double> value[MaxFields];
    // The set-point fields of the last whole Record of six fields, from the first byte of the
    // fourth field to the line end: a line that repeats them byte for byte reuses their values.
    std::string_view setPointTail;
};

/// Reads the lines of a data file in one pass each: cuts the fields (the reading rule of
/// splitRecordLine), checks that the line is a whole Record and converts the numbers as
/// NumberReader does, all in the same walk over the bytes; the restore reads years of history
/// this way in a few times the time `wc -l` takes. A whole Record has 3 or 6 fields, a time
/// stamp of 1 to 18 digits and numbers made of an optional minus sign, digits and at most one
/// decimal point or comma (the separator of the system that wrote the file). Anything else (a
/// torn line glued to the next one, a quote, a letter, a control character) is not a Record.
class RecordReader {
public:
    explicit RecordReader(const QLocale &locale);

    // Reads the line that starts at `pos` (ended by LF, a CR before it dropped) and moves `pos`
    // past it. True when the line is a whole Record; `out` is then filled. Pass the same `out`
    // for the lines of one buffer: a field whose text repeats keeps its value from there.
    bool next(std::string_view text, std::size_t &pos, RecordLine &out) const;
    // The same for one line without its line end.
    bool read(std::string_view line, RecordLine &out) const;

private:
    bool parse(const char *&pos, const char *end, RecordLine &out) const;
    // The usual line on a short path; false (nothing changed) for anything else.
    bool readCommonLine(const char *&pos, const char *end, RecordLine &out) const;

    NumberReader m_numbers;
    char m_point = '.';
    bool m_fast = true; // the system's separator is "." or ","
};

} // namespace kelvora::store
