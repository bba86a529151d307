#pragma once
#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace kelvora::core {

/// Replaces a file whole: the new contents go to a temporary file in the same folder, which is
/// renamed over the old file only when every write has succeeded. A crash, a full disk or a
/// concurrent reader never sees half a file; a failed rewrite leaves the old file as it was.
///
///     AtomicFile out(path);
///     out.write(part1); out.write(part2);   // later writes are skipped after a failure
///     if (!out.commit()) report(out.errorString());
class AtomicFile {
public:
    // With `ownerOnly` the new file is readable and writable by its owner only.
    explicit AtomicFile(const QString &path, bool ownerOnly = false);
    ~AtomicFile(); // without a commit the temporary file is removed, the old file stays
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Appends bytes to the new contents. False once any write has failed.
    bool write(const QByteArray &bytes);
    bool write(const char *data, qint64 size);
    // Puts the new file in place of the old one. False when anything failed on the way.
    bool commit();

    const QString &path() const { return m_path; }
    // The reason of the first failure (the system's text), empty while all is well.
    const QString &errorString() const { return m_error; }

private:
    bool fail(const QString &reason);

    QString m_path;
    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
    bool m_done = false;
};

/// Replaces the file at `path` with `contents` in one go (see AtomicFile). Returns false and
/// fills `error` with the reason on failure; the old file is then left as it was.
bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error = nullptr,
                         bool ownerOnly = false);

} // namespace kelvora::core
