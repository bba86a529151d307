#pragma once
#include "core/Paths.h"

#include <QString>
#include <QStringList>

namespace kelvora::core {

/// The two browser scripts of the highchart page (Highstock and jQuery). They are outside
/// parties' files under their own licences, so the program does not carry them: it copies
/// them into Web/js from installed copies (Paths::pageScriptsSource). Without them the program
/// runs as usual; only the highchart page cannot draw.
struct PageScripts {
    QStringList missing; // names absent from the js folder
    QString source;      // where copies come from; empty when no installed copies were found

    bool present() const { return missing.isEmpty(); }

    // The file names, in the order a page loads them.
    static QStringList names();

    // What the js folder holds now.
    static PageScripts status(const Paths &paths);

    // Copies every script missing from the js folder from the installed copies; a script
    // already there (a user's own copy) is never replaced, one without an installed copy is
    // left missing. Throws FileCreateError when a copy cannot be written.
    static PageScripts install(const Paths &paths);

    // Plain text for a page or a start-up note: which scripts are missing and how to get them.
    // Empty when all are present.
    QString howToGet(const Paths &paths) const;
};

} // namespace kelvora::core
