#pragma once
#include <QByteArray>
#include <QString>

#include <string_view>
#include <vector>

class QFile;

namespace kelvora::highchart {

/// The part of the data file one page run needs: the stamps of its first and last line and its
/// lines from a line start up to the end, which include every line at or after the period's
/// start.
struct DataSlice {
    bool empty = true; // the file holds no line
    qint64 firstStamp = 0;
    qint64 lastStamp = 0;
    qint64 offset = 0;                   // where `bytes` starts in the file
    QByteArray bytes;                    // the file from `offset` to its end
    std::vector<std::string_view> lines; // views into `bytes`
};

// Lines split at LF with a CR before it dropped; a last line without line end counts, a line end
// at the very end does not start another line.
std::vector<std::string_view> splitLines(const QByteArray &text);
// The time stamp of a line: its first field, 0 when that is not a whole number or missing.
qint64 lineStamp(std::string_view line);
// The first line whose stamp is not earlier than `threshold`; the last line when none is.
// `lines` must not be empty.
std::size_t startIndex(const std::vector<std::string_view> &lines, qint64 threshold);

/// Reads the data file for the page without reading all of it on every run. It keeps, for the
/// file it saw last, the highest stamp found before each of a series of line starts. A run then
/// reads only what was appended since and the tail from the last line start before which every
/// stamp lies below the threshold, so the selection is the one a full read makes, also when the
/// file is out of time order. The index is rebuilt when the file was rewritten (another path,
/// a shorter file, or changed bytes at its start or at the end of the indexed part).
/// Not thread-safe: one generator uses it at a time.
class DataFileTail {
public:
    // The whole file. Throws std::runtime_error when it cannot be read.
    static DataSlice readWhole(const QString &path);
    // The tail that holds every line at or after `threshold` (and always the last line).
    // Throws std::runtime_error when the file cannot be read.
    DataSlice read(const QString &path, qint64 threshold);

    void reset();
    qint64 bytesReadLastRun() const { return m_bytesRead; }

    // Distance between remembered line starts.
    static constexpr qint64 CheckpointSpacing = 16 * 1024;

private:
    struct Checkpoint {
        qint64 offset;    // a line start
        qint64 maxBefore; // highest stamp of the lines before it
    };
    bool stillValid(QFile &file, qint64 size);
    void extend(QFile &file, qint64 size);
    QByteArray readAt(QFile &file, qint64 offset, qint64 length);

    QString m_path;
    std::vector<Checkpoint> m_checkpoints;
    qint64 m_indexedEnd = 0; // end of the last complete line indexed
    qint64 m_runningMax = 0;
    bool m_anyLine = false;
    qint64 m_firstStamp = 0;
    QByteArray m_head;     // the file's first bytes when indexed
    QByteArray m_endBytes; // the bytes just before m_indexedEnd
    qint64 m_bytesRead = 0;
};

} // namespace kelvora::highchart
