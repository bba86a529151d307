#pragma once
#include <QString>

namespace kelvora::core {

/// Where the program keeps its Settings file, its Data and Web folders and its help file, and
/// where it finds the page scripts it copies into Web/js.
struct Paths {
    // How the folders were chosen; shown at start and in the About box.
    enum class Layout {
        Portable, // next to the executable (its folder is writable)
        Chosen,   // a folder given on the command line or in KELVORA_HOME
        PerUser,  // the user's XDG config and data folders (an installed program)
    };

    Layout layout = Layout::Portable;
    QString programFolder; // the executable's folder
    QString folder;        // holds Data and Web
    QString settingsPath;
    QString helpPath;
    QString pageScriptsSource; // installed copies of the page scripts; empty when none were found

    QString dataFolder() const { return folder + QStringLiteral("/Data"); }
    QString webFolder() const { return folder + QStringLiteral("/Web"); }
    QString jsFolder() const { return webFolder() + QStringLiteral("/js"); }
    QString settingsFile() const { return settingsPath; }
    QString helpFile() const { return helpPath; }

    // One line naming the folders in use, e.g. "portable folder /opt/kelvora".
    QString describe() const;

    // The portable layout of a program whose executable is `executablePath`: everything next
    // to it, the Settings file and the help file named after it. The page scripts are looked
    // for beside it (see findPageScripts).
    static Paths forExecutable(const QString &executablePath);
    // The same layout in another folder, files named after the executable.
    static Paths inFolder(const QString &folder, const QString &executablePath);
    // The per-user layout: Settings in configHome/kelvora, Data, Web and help in dataHome/kelvora.
    static Paths perUser(const QString &executablePath, const QString &configHome,
                         const QString &dataHome);

    // The folder holding installed page scripts: $KELVORA_PAGE_SCRIPTS, else share/kelvora/js
    // beside the program folder (a build tree or an unpacked copy), else ../share/kelvora/js
    // (installed under a prefix). Empty when none exists.
    static QString findPageScripts(const QString &programFolder);
};

} // namespace kelvora::core
