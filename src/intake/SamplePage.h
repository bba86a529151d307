#pragma once
#include <QByteArray>
#include <QString>

namespace kelvora::intake {

/// "sample.htm" in the Web folder: a small page that shows the chart image, written from the
/// template the program carries.
class SamplePage {
public:
    static QString fileName() { return QStringLiteral("sample.htm"); }
    // The built-in template, with the tokens "{IP}" and "<CH>".
    static QByteArray SAMPLE();

    // Writes the page. Unless `keepUserPage` (cbSampleWeb, "Do not create sample webpage")
    // the page starts again from the template; then, in every case, "{IP}" becomes
    // `serverAddress` and "<CH>" `chartName` in each line, and the lines are written back
    // with CR LF, through a temporary file. With `keepUserPage` and no page there is nothing
    // to do. Returns an empty string or the error text.
    static QString UpDateHTML(const QString &webFolder, bool keepUserPage,
                              const QString &serverAddress, const QString &chartName);
};

} // namespace kelvora::intake
