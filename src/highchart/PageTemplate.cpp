/*
 * Supplies the Built-in page template and turns any template into a page. builtInTemplate reads
 * the shipped resource and brings its line ends to CR LF. fillTemplate walks the template line by
 * line, replaces tokens with the PageValues bytes and ends every output line with CR LF.
 */
#include "highchart/PageTemplate.h"

#include <QFile>

#include <utility>

namespace kelvora::highchart {

QByteArray builtInTemplate() {
    // Kept with plain line ends in the source tree; the page uses CR LF.
    QFile resource(QStringLiteral(":/highchart/highchart-template.htm"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = resource.readAll();
    // Collapsing CR LF to LF first stops existing pairs from becoming CR CR LF in the next
    // replace; a lone CR stays as it is.
    text.replace("\r\n", "\n");
    text.replace('\n', "\r\n");
    return text;
}

QByteArray fillTemplate(const QByteArray &templateText, const PageValues &v) {
    const std::pair<const char *, const QByteArray *> tokens[] = {
        {"%%TITLE%%", &v.title},
        {"%%VGRID%%", &v.verticalGrid},
        {"%%TICKINTERVAL%%", &v.tickInterval},
        {"%%NODATA%%", &v.noData},
        {"%%DAYS%%", &v.days},
        {"%%RSSI%%", &v.rssi},
        {"%%TIME%%", &v.time},
        {"%%LEFTAXIS%%", &v.leftAxis},
        {"%%RIGHTAXIS%%", &v.rightAxis},
        {"%%RIGHTMIN%%", &v.rightMin},
        {"%%RIGHTMAX%%", &v.rightMax},
        {"%%LEFTDATA%%", &v.leftData},
        {"%%RIGHTDATA%%", &v.rightData},
    };
    QByteArray out;
    out.reserve(templateText.size() + v.leftData.size() + v.rightData.size() + 1024);
    const qsizetype n = templateText.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && templateText[end] != '\n' && templateText[end] != '\r')
            ++end;
        QByteArray line = templateText.mid(start, end - start);
        if (line.contains("%%")) {
            for (const auto &[token, value] : tokens)
                line.replace(token, *value);
        }
        out += line;
        out += "\r\n";
        // For "a\r\nb", end stops on the CR at 1 and start becomes 2, then the LF at 2 is skipped
        // so "b" is the next line; without that skip an empty line would be written. A last line
        // without a line end still gets CR LF.
        start = end + 1; // past CR, LF or the CR of CR LF
        if (end < n && templateText[end] == '\r' && start < n && templateText[start] == '\n')
            ++start;
    }
    return out;
}

} // namespace kelvora::highchart
