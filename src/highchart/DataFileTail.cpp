/*
 * Reads the chart's data file either whole or as a tail found through an index of checkpoints.
 * DataFileTail::read asks stillValid whether the remembered index still fits the file. When it
 * does not, read rebuilds the index through reset, then lets extend index the complete lines
 * appended since the last run, and binary-searches the checkpoints for the offset to read from.
 * readAt does every positioned read and counts its bytes for bytesReadLastRun. splitLines,
 * lineStamp and startIndex serve both read paths, so whole and tail selections cut lines and
 * stamps the same way.
 */
#include "highchart/DataFileTail.h"

#include "store/RecordFormat.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kelvora::highchart {

namespace {

// Length of the two fingerprints that stillValid compares; they are shorter while less than this
// is indexed.
constexpr qint64 FingerprintBytes = 256;
// Lies below every real stamp, so the offset-0 checkpoint compares below any threshold and a
// running maximum over no lines starts from it.
constexpr qint64 NoStamp = std::numeric_limits<qint64>::min();

// Every read failure leaves through here, so callers of read and readWhole see one
// std::runtime_error naming the file and Qt's error text.
[[noreturn]] void fail(const QFile &file) {
    throw std::runtime_error(QStringLiteral("Cannot read %1: %2")
                                 .arg(file.fileName(), file.errorString())
                                 .toStdString());
}

} // namespace

std::vector<std::string_view> splitLines(const QByteArray &text) {
    std::vector<std::string_view> lines;
    const std::string_view all(text.constData(), static_cast<std::size_t>(text.size()));
    // One slot per LF plus one for an unterminated last line, so push_back never reallocates.
    lines.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n') + 1));
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t lf = all.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? all.size() : lf;
        std::string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // E.g. "a\r\nb\n" gives "a" and "b": after the last LF, start equals the size and the loop
        // stops, while "\n" alone gives one empty line.
        start = end + 1;
    }
    return lines;
}

qint64 lineStamp(std::string_view line) {
    // The first field as the record reader cuts it: leading separators skipped, a quote runs to
    // its match.
    std::size_t i = 0;
    while (i < line.size() && line[i] == store::FieldSeparator)
        ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != store::FieldSeparator) {
        const char c = line[i];
        // A quoted part may hold the separator, so it is skipped up to the same quote character,
        // or to the line's end when that quote never closes.
        if (c == '"' || c == '\'') {
            const std::size_t close = line.find(c, i + 1);
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            ++i;
        }
    }
    return store::readStamp(line.substr(start, i - start));
}

std::size_t startIndex(const std::vector<std::string_view> &lines, qint64 threshold) {
    // A linear scan rather than a binary search, since the stamps need not be in order: the first
    // line at or above the threshold is chosen even when later lines are older.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lineStamp(lines[i]) >= threshold)
            return i;
    }
    // With no line recent enough the last line is still returned, so the page always gets one
    // record; lines must not be empty, or size() - 1 wraps.
    return lines.size() - 1;
}

DataSlice DataFileTail::readWhole(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file);
    DataSlice slice;
    slice.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(file);
    slice.lines = splitLines(slice.bytes);
    // The stamps of the first and last line bound the days the data covers.
    slice.empty = slice.lines.empty();
    if (!slice.empty) {
        slice.firstStamp = lineStamp(slice.lines.front());
        slice.lastStamp = lineStamp(slice.lines.back());
    }
    return slice;
}

void DataFileTail::reset() {
    m_path.clear();
    // A single checkpoint at offset 0 with NoStamp gives read's partition_point a predecessor
    // before anything is indexed.
    m_checkpoints.assign(1, Checkpoint{0, NoStamp});
    m_indexedEnd = 0;
    m_runningMax = NoStamp;
    m_anyLine = false;
    m_firstStamp = 0;
    m_head.clear();
    m_endBytes.clear();
}

QByteArray DataFileTail::readAt(QFile &file, qint64 offset, qint64 length) {
    if (!file.seek(offset))
        fail(file);
    QByteArray bytes = file.read(length);
    if (file.error() != QFileDevice::NoError)
        fail(file);
    // Summed across the run's seeks and reads; read zeroes it at its start.
    m_bytesRead += bytes.size();
    return bytes;
}

bool DataFileTail::stillValid(QFile &file, qint64 size) {
    // A different file, or one shorter than what was indexed, cannot still hold the indexed lines
    // unchanged.
    if (file.fileName() != m_path || size < m_indexedEnd)
        return false;
    if (m_indexedEnd == 0)
        return true;
    // Compares the saved first bytes and the saved bytes ending at m_indexedEnd; the indexed bytes
    // between them are not compared.
    if (readAt(file, 0, m_head.size()) != m_head)
        return false;
    return readAt(file, m_indexedEnd - m_endBytes.size(), m_endBytes.size()) == m_endBytes;
}

void DataFileTail::extend(QFile &file, qint64 size) {
    if (size <= m_indexedEnd)
        return;
    const QByteArray bytes = readAt(file, m_indexedEnd, size - m_indexedEnd);
    const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = all.find('\n', start);
        if (lf == std::string_view::npos)
            break; // a line still without its end is left for a later run
        const qint64 lineStart = m_indexedEnd + static_cast<qint64>(start);
        // The checkpoint goes in at the first line start at least CheckpointSpacing bytes past the
        // previous one, before this line's stamp enters m_runningMax, so maxBefore covers only
        // earlier lines.
        if (lineStart - m_checkpoints.back().offset >= CheckpointSpacing)
            m_checkpoints.push_back({lineStart, m_runningMax});
        std::string_view line = all.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const qint64 stamp = lineStamp(line);
        // The file's first stamp is kept across runs, so a slice's firstStamp reaches back to it
        // even when the slice starts later.
        if (!m_anyLine) {
            m_anyLine = true;
            m_firstStamp = stamp;
        }
        m_runningMax = std::max(m_runningMax, stamp);
        start = lf + 1;
    }
    // With no LF in the new bytes nothing is indexed and the fingerprints stay as they were.
    if (start == 0)
        return;
    // Advances only past the last LF: 100 new bytes whose last LF is at 89 move the end by 90 and
    // leave 10 bytes for a later run.
    m_indexedEnd += static_cast<qint64>(start);
    // With only 100 bytes indexed, each fingerprint is the whole indexed part.
    const qint64 headLength = std::min(FingerprintBytes, m_indexedEnd);
    m_head = readAt(file, 0, headLength);
    m_endBytes = readAt(file, m_indexedEnd - headLength, headLength);
}

DataSlice DataFileTail::read(const QString &path, qint64 threshold) {
    m_bytesRead = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file);
    const qint64 size = file.size();
    // The first call has no checkpoints yet; reset plants the offset-0 one.
    if (m_checkpoints.empty() || !stillValid(file, size)) {
        reset();
        m_path = path;
    }
    // Indexes the appended complete lines before the search, so the checkpoints cover everything
    // but an unfinished last line.
    extend(file, size);

    // The last remembered line start before which every stamp is below the threshold; the
    // highest stamps before the checkpoints only grow, so a binary search finds it.
    const auto after =
        std::partition_point(m_checkpoints.begin(), m_checkpoints.end(),
                             [threshold](const Checkpoint &c) { return c.maxBefore < threshold; });
    const Checkpoint &from = *std::prev(after); // the first one (offset 0) always qualifies

    DataSlice slice;
    // Take checkpoints (0, NoStamp), (16400, 1000) and (33000, 2000) with threshold 1500:
    // partition_point stops at 33000, so the read starts at 16400. Every line before that is below
    // 1500, so startIndex picks the line a whole read would.
    slice.offset = from.offset;
    // Reads up to the size taken at open, including a last line that is not yet indexed.
    slice.bytes = readAt(file, from.offset, size - from.offset);
    slice.lines = splitLines(slice.bytes);
    slice.empty = slice.lines.empty();
    if (!slice.empty) {
        // With nothing indexed yet the slice starts at the file's start.
        slice.firstStamp = m_anyLine ? m_firstStamp : lineStamp(slice.lines.front());
        slice.lastStamp = lineStamp(slice.lines.back());
    }
    return slice;
}

} // namespace kelvora::highchart
