/*
 * Builds the paths for one of three layouts and finds where installed page scripts live.
 * forExecutable and inFolder name the Settings and help files after the executable and put Data
 * and Web under one folder. perUser puts Settings in configHome/kelvora and the rest in
 * dataHome/kelvora, with fixed file names. Each constructor fills every field, including
 * pageScriptsSource, so a returned Paths is complete.
 */
#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace kelvora::core {

namespace {

QString programFolderOf(const QString &executablePath) {
    // Gives the folder part as an absolute path, e.g. "/opt/kelvora/kelvora" gives "/opt/kelvora";
    // a relative path is resolved against the current directory.
    return QFileInfo(executablePath).absolutePath();
}

QString baseNameOf(const QString &executablePath) {
    // Drops only the last suffix: "kelvora.exe" gives "kelvora", and "kelvora" stays "kelvora".
    return QFileInfo(executablePath).completeBaseName();
}

} // namespace

QString Paths::describe() const {
    switch (layout) {
    case Layout::Portable:
        return QStringLiteral("portable folder %1").arg(folder);
    case Layout::Chosen:
        return QStringLiteral("chosen folder %1").arg(folder);
    case Layout::PerUser:
        return QStringLiteral("per-user folders %1 (settings) and %2 (data)")
            .arg(QFileInfo(settingsPath).absolutePath(), folder);
    }
    // Reached only for a layout value outside the three cases.
    return folder;
}

Paths Paths::forExecutable(const QString &executablePath) {
    // Built as a chosen folder equal to the program folder, then relabelled so describe reports it
    // as portable.
    Paths p = inFolder(programFolderOf(executablePath), executablePath);
    p.layout = Layout::Portable;
    return p;
}

Paths Paths::inFolder(const QString &folder, const QString &executablePath) {
    Paths p;
    p.layout = Layout::Chosen;
    p.programFolder = programFolderOf(executablePath);
    // Made absolute and cleaned, so "data/../x" run from /home/u becomes "/home/u/x" and every
    // derived path is absolute.
    p.folder = QDir::cleanPath(QDir(folder).absolutePath());
    const QString base = p.folder + QLatin1Char('/') + baseNameOf(executablePath);
    p.settingsPath = base + QStringLiteral(".ini");
    // The help is HTML, so it carries the extension a browser opens.
    p.helpPath = base + QStringLiteral(".html");
    // Looked up beside the executable, not in `folder`.
    p.pageScriptsSource = findPageScripts(p.programFolder);
    return p;
}

Paths Paths::perUser(const QString &executablePath, const QString &configHome,
                     const QString &dataHome) {
    Paths p;
    p.layout = Layout::PerUser;
    p.programFolder = programFolderOf(executablePath);
    // Only cleaned, not made absolute, so the caller's configHome and dataHome decide; the file
    // names are fixed and do not follow the executable's name.
    p.folder = QDir::cleanPath(dataHome + QStringLiteral("/kelvora"));
    p.settingsPath = QDir::cleanPath(configHome + QStringLiteral("/kelvora/kelvora.ini"));
    p.helpPath = p.folder + QStringLiteral("/kelvora.html");
    p.pageScriptsSource = findPageScripts(p.programFolder);
    return p;
}

QString Paths::findPageScripts(const QString &programFolder) {
    QStringList candidates;
    // An empty variable counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("KELVORA_PAGE_SCRIPTS");
    if (!fromEnvironment.isEmpty())
        candidates << fromEnvironment;
    candidates << programFolder + QStringLiteral("/share/kelvora/js")
               << programFolder + QStringLiteral("/../share/kelvora/js");
    // The first candidate that is an existing directory wins, so the variable overrides both share
    // folders. A variable naming a missing folder falls through to them.
    for (const QString &c : candidates)
        if (QFileInfo(c).isDir())
            return QDir::cleanPath(QDir(c).absolutePath());
    return {};
}

} // namespace kelvora::core
