#pragma once
#include <QByteArray>

#include <span>
#include <string_view>

namespace kelvora::highchart {

/// The two script arrays of the page, "[" + one element per record + "],", built from the data
/// file's lines. The comma after the last element is part of the format: a template writes the
/// next property directly after a data token.
class DataTexts {
public:
    DataTexts();
    // Adds one record: its time stamp (wall-clock seconds) and the left and right value texts
    // as stored; a decimal comma is written as a point, since the script reads only points.
    void add(qint64 stamp, std::string_view left, std::string_view right);
    void reserve(std::size_t records);
    // Closes both arrays; call once, after the last add().
    void finish();

    const QByteArray &left() const { return m_left; }
    const QByteArray &right() const { return m_right; }

    // One element, e.g. "[Date.UTC(2016,0,09,07,05),21.5],": month counted from 0, seconds
    // dropped.
    static void appendElement(QByteArray &out, qint64 stamp, std::string_view value);

private:
    QByteArray m_left;
    QByteArray m_right;
};

/// Builds the page's data texts from the selected record lines. Throws std::runtime_error for a
/// line with fewer than three fields.
DataTexts buildDataTexts(std::span<const std::string_view> lines);

} // namespace kelvora::highchart
