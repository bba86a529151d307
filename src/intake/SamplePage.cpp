/*
 * Writes sample.htm into the Web folder from the built-in template or from the page already there,
 * putting the server address and chart name into each line and ending every line with CR LF before
 * an atomic write.
 */
#include "intake/SamplePage.h"

#include "core/AtomicFile.h"

#include <QFile>

namespace kelvora::intake {

QByteArray SamplePage::SAMPLE() {
    QFile resource(QStringLiteral(":/intake/sample.htm"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

QString SamplePage::UpDateHTML(const QString &webFolder, bool keepUserPage,
                               const QString &serverAddress, const QString &chartName) {
    const QString path = webFolder + QLatin1Char('/') + fileName();
    QByteArray text;
    // Without keepUserPage the template replaces any page; an unreadable resource gives an empty
    // text and so an empty page.
    if (!keepUserPage) {
        text = SAMPLE();
    } else {
        QFile page(path);
        if (!page.exists())
            return {}; // the user asked for no page and has none
        if (!page.open(QIODevice::ReadOnly))
            return QStringLiteral("Unable to read %1: %2").arg(path, page.errorString());
        text = page.readAll();
    }
    QList<QByteArray> lines = text.split('\n');
    // Example: "a\nb\n" splits into "a", "b", ""; dropping the empty tail gives "a\r\nb\r\n", not
    // a third line break.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the final line break ends the last line, it opens none
    const QByteArray address = serverAddress.toUtf8();
    const QByteArray chart = chartName.toUtf8();
    QByteArray out;
    out.reserve(text.size() + lines.size() + 64);
    for (QByteArray &line : lines) {
        // Chopping the CR first keeps a CR LF page from ending up with CR CR LF.
        if (line.endsWith('\r'))
            line.chop(1);
        line.replace("{IP}", address);
        line.replace("<CH>", chart);
        out += line;
        out += "\r\n";
    }
    QString error;
    if (!core::writeFileAtomically(path, out, &error))
        return QStringLiteral("Unable to write to %1: %2").arg(path, error);
    return {};
}

} // namespace kelvora::intake
