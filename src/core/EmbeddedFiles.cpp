/*
 * Creates the program's folders and writes the files it carries from Qt resources. The help page
 * is replaced at each start, and then the page scripts are installed. A resource that cannot be
 * read or written raises FileCreateError with the target and the reason.
 */
#include "core/EmbeddedFiles.h"

#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>

namespace kelvora::core {

namespace {

void writeResource(const QString &resource, const QString &target) {
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly))
        throw FileCreateError(QStringLiteral("Cannot create file \"%1\". Missing resource %2")
                                  .arg(target, resource)
                                  .toStdString());
    // Whole or not at all: a cut script written only when missing would never be replaced.
    QString error;
    if (!writeFileAtomically(target, in.readAll(), &error))
        throw FileCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(target, error).toStdString());
}

} // namespace

void createFolders(const Paths &paths) {
    QDir().mkpath(paths.dataFolder());
    QDir().mkpath(paths.webFolder());
    QDir().mkpath(paths.jsFolder());
}

PageScripts writeEmbeddedFiles(const Paths &paths) {
    const QString help = paths.helpFile();
    if (QFile::exists(help))
        QFile::remove(help);
    // This is checked again because remove may fail. The old copy then stays and nothing is
    // written.
    if (!QFile::exists(help))
        writeResource(QStringLiteral(":/embedded/help.html"), help);
    return PageScripts::install(paths);
}

} // namespace kelvora::core
