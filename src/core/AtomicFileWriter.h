#pragma once
#include <QSaveFile>
#include <QString>

#include <string_view>

namespace kelvora::core {

/// Writes a file piece by piece and replaces the old one only when every piece was written and
/// the data reached the disk (temporary file in the same folder, flush, sync, rename), for files
/// too large to build in memory first. Destroyed without commit(), it leaves the old file alone.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    bool open();
    // False once any write has failed; later writes are skipped.
    bool write(std::string_view bytes);
    // Replaces the file; false (old file kept) when a write, the flush or the rename failed.
    bool commit();
    const QString &error() const { return m_error; }

private:
    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
    bool m_committed = false;
};

} // namespace kelvora::core
