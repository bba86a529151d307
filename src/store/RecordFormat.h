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

/// Whether a field is a time stamp as the recording writes it: 1 to 18 digits, nothing else.
bool isTimeStamp(std::string_view field);
/// Whether a field is a number as the recording writes it: an optional minus sign, digits and
/// at most one decimal point or comma (the separator of the system that wrote the file).
bool isPlainNumber(std::string_view field);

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

} // namespace kelvora::store
