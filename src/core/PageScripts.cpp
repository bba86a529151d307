/*
 * Checks whether Web/js holds the two scripts the highchart page loads, copies any missing one
 * from the installed folder that Paths found, and turns what is still missing into instruction
 * text. install ends by calling status, so its result reflects the folder after copying, including
 * scripts it could not copy.
 */
#include "core/PageScripts.h"

#include "core/AtomicFile.h"
#include "core/EmbeddedFiles.h"

#include <QFile>

namespace kelvora::core {

QStringList PageScripts::names() {
    return {QStringLiteral("jquery.min.js"), QStringLiteral("highstock.js")};
}

PageScripts PageScripts::status(const Paths &paths) {
    PageScripts s;
    s.source = paths.pageScriptsSource;
    for (const QString &name : names())
        if (!QFile::exists(paths.jsFolder() + QLatin1Char('/') + name))
            s.missing << name;
    return s;
}

PageScripts PageScripts::install(const Paths &paths) {
    for (const QString &name : names()) {
        const QString target = paths.jsFolder() + QLatin1Char('/') + name;
        const QString from = paths.pageScriptsSource + QLatin1Char('/') + name;
        // An existing target is left alone. With no source folder, or no copy of this script in
        // it, the script is skipped and stays in the missing list that status reports.
        if (QFile::exists(target) || paths.pageScriptsSource.isEmpty() || !QFile::exists(from))
            continue;
        QFile in(from);
        // Stops at the first failure; scripts copied before it stay in place.
        if (!in.open(QIODevice::ReadOnly))
            throw FileCreateError(QStringLiteral("Cannot read file \"%1\". %2")
                                      .arg(from, in.errorString())
                                      .toStdString());
        // Whole or not at all: a cut script written only when missing would never be replaced.
        QString error;
        // The whole source is read into memory and handed over in one call.
        if (!writeFileAtomically(target, in.readAll(), &error))
            throw FileCreateError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(target, error).toStdString());
    }
    return status(paths);
}

QString PageScripts::howToGet(const Paths &paths) const {
    if (present())
        return {};
    // The missing names are joined by " and " in names() order, e.g. "jquery.min.js and
    // highstock.js" when both are absent.
    return QStringLiteral(
               "The highchart page needs %1 in %2. Install the package kelvora-page-scripts, "
               "or get Highcharts 12.6.2 and jQuery 1.12.4 from the npm registry "
               "(npm install highcharts@12.6.2 jquery@1.12.4) and copy "
               "highcharts/highstock.js and jquery/dist/jquery.min.js there. Highcharts has "
               "its own licence: https://www.highcharts.com/license")
        .arg(missing.join(QStringLiteral(" and ")), paths.jsFolder());
}

} // namespace kelvora::core
