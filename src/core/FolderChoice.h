#pragma once
#include "core/Paths.h"

#include <QString>
#include <QStringList>

namespace kelvora::core {

/// What decides where the program keeps its files: the executable's place, an explicitly
/// chosen folder, and the user's XDG folders.
struct FolderChoice {
    QString executablePath;
    QString chosenFolder;               // --portable DIR, else $KELVORA_HOME; empty: none
    bool programFolderWritable = false; // may the user write next to the executable?
    QString xdgConfigHome;              // $XDG_CONFIG_HOME as found (may be empty or relative)
    QString xdgDataHome;                // $XDG_DATA_HOME as found
    QString home;                       // $HOME
    // Program folders that are never used as a portable folder, even when writable (root can
    // write into /usr/bin; settings do not belong there).
    QStringList systemFolders;

    // The choice as the running process sees it: its environment, the real writability of
    // the executable's folder and the usual system program folders.
    static FolderChoice fromEnvironment(const QString &executablePath,
                                        const QString &commandLineFolder);

    // A chosen folder wins; then the program folder when it is writable and not a system
    // folder; else the per-user XDG folders ($XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or
    // ~/.local/share; relative values are ignored, as the XDG rules say).
    Paths choose() const;
};

} // namespace kelvora::core
