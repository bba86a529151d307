/*
 * Turns a request path into an open regular file inside the Web folder. The path is split and
 * checked, tried as written, then rebuilt segment by segment with a case-insensitive directory
 * lookup. Each candidate is resolved to its real path and must lie under the folder's real path,
 * which is cached under a mutex.
 */
#include "intake/WebFolder.h"

#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace kelvora::intake {

using platform::realPath;

std::optional<WebFile> WebFolder::open(const QString &document) const {
    if (document.contains(QChar(0)) || document.contains(QLatin1Char('\\')))
        return std::nullopt;
    QStringList segments;
    // Example: "/a//./b/" becomes ["a", "b"]. Any ".." refuses the whole request instead of being
    // resolved.
    for (const QString &segment : document.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String(".."))
            return std::nullopt;
        segments << segment;
    }
    if (segments.isEmpty())
        return std::nullopt; // the folder itself; there is no default document
    // The exact name is tried first; the directory scan below runs only when it fails.
    if (auto file = openInside(m_folder + QLatin1Char('/') + segments.join(QLatin1Char('/'))))
        return file;
    QString path = m_folder;
    for (const QString &segment : std::as_const(segments)) {
        const QString found = findWithoutCase(path, segment);
        if (found.isEmpty())
            return std::nullopt;
        path += QLatin1Char('/') + found;
    }
    return openInside(path);
}

std::optional<WebFile> WebFolder::openInside(const QString &path) const {
    QByteArray root;
    {
        std::lock_guard lock(m_rootMutex);
        // An empty root is resolved again on each request. While the folder cannot be resolved,
        // nothing is served.
        if (m_root.isEmpty())
            m_root = realPath(m_folder);
        root = m_root;
    }
    const QByteArray real = realPath(path);
    // The trailing '/' stops "/srv/web2/x" from passing for root "/srv/web", and it also rejects
    // the folder itself.
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + '/'))
        return std::nullopt;
    // The real path has no links left, and the open refuses one swapped in meanwhile.
    const auto file = platform::openRegularFile(real);
    if (!file)
        return std::nullopt;
    return WebFile{QFile::decodeName(real), FileBody(file->fd, file->size)};
}

QString WebFolder::findWithoutCase(const QString &dir, const QString &name) {
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QString found;
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Among case variants, an all-lower-case entry wins. Otherwise the first match in
        // QDir::Name order is used.
        if (entry == entry.toLower())
            return entry; // the way this program writes its own files
        if (found.isEmpty())
            found = entry;
    }
    return found;
}

} // namespace kelvora::intake
