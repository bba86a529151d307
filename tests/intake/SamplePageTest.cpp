// The sample page: written from the template, or only its tokens replaced in the user's copy.
#include "intake/SamplePage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kelvora::intake::SamplePage;

namespace {

// Returns an empty array when the page is missing or unreadable, so the checks fail on content
// instead of on an exception.
QByteArray readPage(const QString &folder) {
    QFile f(folder + "/sample.htm");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SamplePage, TemplateIsAnHtml401PageShowingTheChartImage) {
    const QByteArray t = SamplePage::SAMPLE();
    EXPECT_TRUE(t.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\""));
    EXPECT_TRUE(t.contains("<title>ESP8266 Chart</title>"));
    EXPECT_TRUE(t.contains("ESP8266 Temperature Sensor"));
    EXPECT_TRUE(t.contains("id=\"pic\""));
    EXPECT_TRUE(t.contains("alt=\"chart\""));
    // {IP} and <CH> are the tokens that UpDateHTML replaces with the address and the chart file
    // name.
    EXPECT_TRUE(t.contains("src=\"http://{IP}/<CH>\""));
}

TEST(SamplePage, WrittenFromTheTemplateWithTokensReplacedAndCrLfLines) {
    QTemporaryDir dir;
    const QString error =
        SamplePage::UpDateHTML(dir.path(), false, "192.168.1.20:80", "chart1.jpg");
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QByteArray page = readPage(dir.path());
    EXPECT_TRUE(page.contains("src=\"http://192.168.1.20:80/chart1.jpg\""));
    EXPECT_FALSE(page.contains("{IP}"));
    EXPECT_FALSE(page.contains("<CH>"));
    EXPECT_TRUE(page.endsWith("</html>\r\n"));
    // Every line feed must be part of a CR LF, and there is one line ending per template line, so
    // the last line is terminated too.
    EXPECT_EQ(page.count("\n"), page.count("\r\n"));
    EXPECT_EQ(page.count("\r\n"), SamplePage::SAMPLE().count('\n'));

    // Rebuilt from the template each time: the old address does not survive.
    SamplePage::UpDateHTML(dir.path(), false, "10.0.0.5:8080", "Chart2.png");
    const QByteArray again = readPage(dir.path());
    EXPECT_TRUE(again.contains("src=\"http://10.0.0.5:8080/Chart2.png\""));
    EXPECT_FALSE(again.contains("192.168.1.20"));
    // Exactly one file remains, hidden files included: rewriting leaves nothing beside sample.htm.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1);
}

// With the second argument true, the user's own text is kept: each {IP} and <CH> is replaced, LF
// endings become CR LF, and the unterminated last line gets a CR LF added.
TEST(SamplePage, KeepingTheUserPageReplacesOnlyTheTokensLeftInIt) {
    QTemporaryDir dir;
    QFile f(dir.path() + "/sample.htm");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>My own page {IP} and {IP}</p>\n<img src=\"<CH>\">\n<i>no token</i>");
    f.close();
    ASSERT_TRUE(
        SamplePage::UpDateHTML(dir.path(), true, "192.168.1.20:80", "chart1.jpg").isEmpty());
    EXPECT_EQ(readPage(dir.path()), "<p>My own page 192.168.1.20:80 and 192.168.1.20:80</p>\r\n"
                                    "<img src=\"chart1.jpg\">\r\n<i>no token</i>\r\n");
}

// Keeping when there is no page is not an error, and no page is created.
TEST(SamplePage, KeepingWithNoPageGoesOnWithoutError) {
    QTemporaryDir dir;
    EXPECT_TRUE(
        SamplePage::UpDateHTML(dir.path(), true, "192.168.1.20:80", "chart1.jpg").isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + "/sample.htm"));
}

// A folder that does not exist cannot be written to, and UpDateHTML reports this as a non-empty
// error text.
TEST(SamplePage, UnwritableFolderIsReported) {
    QTemporaryDir dir;
    const QString missing = dir.path() + "/no/such/folder";
    EXPECT_FALSE(SamplePage::UpDateHTML(missing, false, "1.2.3.4:80", "c.jpg").isEmpty());
}

} // namespace
