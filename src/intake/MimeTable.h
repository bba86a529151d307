#pragma once
#include <QHash>
#include <QString>

namespace kelvora::intake {

/// Media types by file extension: the platform's MIME database laid over a built-in list.
/// Built once at start; read-only afterwards, so the HTTP threads share it without a lock.
class MimeTable {
public:
    using Entries = QHash<QString, QString>; // ".ext" (lower case) -> media type

    // The built-in list overlaid with `platform` (normally platformEntries()).
    explicit MimeTable(const Entries &platform = platformEntries());

    // The media type of a file by its extension, compared in lower case;
    // "application/octet-stream" for an extension that is in neither list.
    QString GetMIMEType(const QString &path) const;

    static const Entries &builtInEntries();
    // Every extension the system's MIME database knows, with its preferred type.
    static Entries platformEntries();

private:
    Entries m_types;
};

} // namespace kelvora::intake
