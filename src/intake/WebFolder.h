#pragma once
#include "intake/HttpReply.h"

#include <QString>

#include <mutex>
#include <optional>

namespace kelvora::intake {

/// A file of the Web folder, opened for sending.
struct WebFile {
    QString path; // real path, inside the Web folder
    FileBody body;
};

/// Finds the files that the server may send: regular files inside the Web folder, never
/// anything outside it. A document with a ".." segment, a backslash or a NUL character is
/// refused, and so is a path that leaves the folder through a symbolic link. A name that does
/// not exist as written is looked up again without regard to case, because browsers ask for
/// the chart image as the user typed its name while it is written in lower case.
class WebFolder {
public:
    explicit WebFolder(QString folder) : m_folder(std::move(folder)) {}
    WebFolder(const WebFolder &other) : m_folder(other.m_folder) {}

    QString folder() const { return m_folder; }
    // Opens the file for a request's document (e.g. "/js/highstock.js"); nullopt when there
    // is no such file or it must not be served.
    std::optional<WebFile> open(const QString &document) const;

private:
    std::optional<WebFile> openInside(const QString &path) const;
    static QString findWithoutCase(const QString &dir, const QString &name);

    QString m_folder;
    mutable std::mutex m_rootMutex;
    mutable QByteArray m_root; // real path of the folder, found at the first request
};

} // namespace kelvora::intake
