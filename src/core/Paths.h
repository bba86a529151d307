#pragma once
#include <QString>

namespace kelvora::core {

/// The program's folders and the files named after the executable.
struct Paths {
    QString programFolder;  // the executable's folder
    QString executableBase; // the executable's full path without its extension

    QString dataFolder() const { return programFolder + QStringLiteral("/Data"); }
    QString webFolder() const { return programFolder + QStringLiteral("/Web"); }
    QString jsFolder() const { return webFolder() + QStringLiteral("/js"); }
    QString settingsFile() const { return executableBase + QStringLiteral(".ini"); }
    // The help is HTML, so it carries the extension a browser opens.
    QString helpFile() const { return executableBase + QStringLiteral(".html"); }

    // Paths of a program whose executable is `executablePath`.
    static Paths forExecutable(const QString &executablePath);
};

} // namespace kelvora::core
