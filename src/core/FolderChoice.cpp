/*
 * Gathers the inputs that decide where the program keeps its files, then picks a Paths layout from
 * them: an explicit folder, the executable's folder, or the per-user XDG folders. The inputs sit
 * in a plain struct, so choose() works on any values, not only on the real environment.
 */
#include "core/FolderChoice.h"

#include <QDir>
#include <QFileInfo>

namespace kelvora::core {

namespace {

QString xdgFolder(const QString &value, const QString &home, const QString &fallback) {
    // An empty or relative XDG value is ignored. For example, an empty value with home /home/u and
    // fallback ".config" gives /home/u/.config.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

} // namespace

FolderChoice FolderChoice::fromEnvironment(const QString &executablePath,
                                           const QString &commandLineFolder) {
    FolderChoice c;
    c.executablePath = executablePath;
    c.chosenFolder =
        commandLineFolder.isEmpty() ? qEnvironmentVariable("KELVORA_HOME") : commandLineFolder;
    c.programFolderWritable = QFileInfo(QFileInfo(executablePath).absolutePath()).isWritable();
    c.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    c.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // QDir::homePath() is used only when HOME is unset.
    c.home = qEnvironmentVariable("HOME", QDir::homePath());
    c.systemFolders = {QStringLiteral("/usr/bin"),    QStringLiteral("/usr/local/bin"),
                       QStringLiteral("/bin"),        QStringLiteral("/usr/sbin"),
                       QStringLiteral("/sbin"),       QStringLiteral("/usr/games"),
                       QStringLiteral("/usr/libexec")};
    return c;
}

Paths FolderChoice::choose() const {
    if (!chosenFolder.isEmpty())
        return Paths::inFolder(chosenFolder, executablePath);
    const QString programFolder = QDir::cleanPath(QFileInfo(executablePath).absolutePath());
    if (programFolderWritable && !systemFolders.contains(programFolder))
        return Paths::forExecutable(executablePath);
    return Paths::perUser(executablePath, xdgFolder(xdgConfigHome, home, QStringLiteral(".config")),
                          xdgFolder(xdgDataHome, home, QStringLiteral(".local/share")));
}

} // namespace kelvora::core
