/*
 * Maps a file's last extension, lower-cased with its dot, to a MIME type. Built-in entries come
 * first, entries from the platform's MIME database replace any with the same extension, and ".js"
 * is added only when neither has it. GetMIMEType falls back to application/octet-stream.
 */
#include "intake/MimeTable.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace kelvora::intake {

const MimeTable::Entries &MimeTable::builtInEntries() {
    static const Entries entries = {
        {QStringLiteral(".htm"), QStringLiteral("text/html")},
        {QStringLiteral(".html"), QStringLiteral("text/html")},
        {QStringLiteral(".css"), QStringLiteral("text/css")},
        {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpe"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".png"), QStringLiteral("image/x-png")},
        {QStringLiteral(".bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".ico"), QStringLiteral("image/x-icon")},
        {QStringLiteral(".txt"), QStringLiteral("text/plain")},
        {QStringLiteral(".xml"), QStringLiteral("text/xml")},
    };
    return entries;
}

MimeTable::Entries MimeTable::platformEntries() {
    Entries entries;
    const QMimeDatabase db;
    for (const QMimeType &type : db.allMimeTypes()) {
        for (const QString &suffix : type.suffixes()) {
            const QString ext = QLatin1Char('.') + suffix.toLower();
            if (ext.indexOf(QLatin1Char('.'), 1) >= 0 || entries.contains(ext))
                continue; // "tar.gz" style suffixes never match a last extension
            // The database is asked about a made-up name such as "x.txt", so a suffix claimed by
            // several types maps to the database's choice rather than to whichever type listed it
            // first.
            const QMimeType best =
                db.mimeTypeForFile(QStringLiteral("x") + ext, QMimeDatabase::MatchExtension);
            // A suffix that resolves only to the default type gets no entry.
            if (best.isValid() && !best.isDefault())
                entries.insert(ext, best.name());
        }
    }
    return entries;
}

MimeTable::MimeTable(const Entries &platform) : m_types(builtInEntries()) {
    for (auto it = platform.cbegin(); it != platform.cend(); ++it)
        m_types.insert(it.key(), it.value());
    // The page scripts must run in a browser even where the system knows no ".js".
    if (!m_types.contains(QStringLiteral(".js")))
        m_types.insert(QStringLiteral(".js"), QStringLiteral("text/javascript"));
}

QString MimeTable::GetMIMEType(const QString &path) const {
    const QString name = QFileInfo(path).fileName();
    // Only the file name is searched, so "a.tar.gz" looks up ".gz" and a dot in a directory name
    // such as "dir.v2/readme" is ignored.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const auto it = m_types.constFind(name.mid(dot).toLower());
        if (it != m_types.cend())
            return it.value();
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace kelvora::intake
