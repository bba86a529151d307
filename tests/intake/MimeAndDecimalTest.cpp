// The media type table and the decimal separator fix, without the network.
#include "intake/FixDecimalSeparator.h"
#include "intake/MimeTable.h"

#include <gtest/gtest.h>

using kelvora::intake::FixDecimalSeparator;
using kelvora::intake::MimeTable;

namespace {

// An empty Entries list leaves only the built-in table: extensions match without regard to case,
// and a name with no extension, or with a dot only in a folder name as in /w.d/noext, falls back
// to application/octet-stream.
TEST(MimeTable, BuiltInListWithoutASystemDatabase) {
    const MimeTable table(MimeTable::Entries{});
    struct Case {
        const char *path;
        const char *type;
    } cases[] = {{"/w/chart1.jpg", "image/jpeg"},
                 {"/w/CHART1.JPG", "image/jpeg"},
                 {"a.jpe", "image/jpeg"},
                 {"a.jpeg", "image/jpeg"},
                 {"a.png", "image/x-png"},
                 {"a.bmp", "image/bmp"},
                 {"a.gif", "image/gif"},
                 {"a.ico", "image/x-icon"},
                 {"sample.htm", "text/html"},
                 {"a.HTML", "text/html"},
                 {"a.css", "text/css"},
                 {"a.txt", "text/plain"},
                 {"a.xml", "text/xml"},
                 {"js/highstock.js", "text/javascript"},
                 {"data.bin", "application/octet-stream"},
                 {"README", "application/octet-stream"},
                 {"/w.d/noext", "application/octet-stream"}};
    for (const Case &c : cases)
        EXPECT_EQ(table.GetMIMEType(QString::fromLatin1(c.path)), c.type) << c.path;
}

// Given entries take precedence for the extensions they name (.png, .js), while others such as
// .gif still resolve from the built-in list.
TEST(MimeTable, SystemDatabaseIsLaidOverTheBuiltInList) {
    const MimeTable table(
        MimeTable::Entries{{QStringLiteral(".png"), QStringLiteral("image/png")},
                           {QStringLiteral(".js"), QStringLiteral("application/javascript")}});
    EXPECT_EQ(table.GetMIMEType(QStringLiteral("a.png")), "image/png");
    EXPECT_EQ(table.GetMIMEType(QStringLiteral("a.js")), "application/javascript");
    EXPECT_EQ(table.GetMIMEType(QStringLiteral("a.gif")), "image/gif");
    // Whatever the default constructor loads, .jpg must still give image/jpeg and an unknown
    // extension the fallback type.
    const MimeTable system;
    EXPECT_EQ(system.GetMIMEType(QStringLiteral("chart1.jpg")), "image/jpeg");
    EXPECT_EQ(system.GetMIMEType(QStringLiteral("x.unknownext")), "application/octet-stream");
}

// Only the first separator that differs from the locale's decimal point is swapped: on an English
// locale "1,2,3" becomes "1.2,3", on a German one "1.234.5" becomes "1,234.5"; text that already
// uses the locale's separator, and empty text, stay as they are.
TEST(FixDecimalSeparator, OnlyTheFirstForeignSeparatorChanges) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale other(QLocale::Arabic, QLocale::Egypt); // neither "." nor ","
    struct Case {
        const QLocale *locale;
        const char *in;
        const char *out;
    } cases[] = {{&english, "21,50", "21.50"}, {&english, "1,2,3", "1.2,3"},
                 {&english, "21.50", "21.50"}, {&english, "", ""},
                 {&german, "21.50", "21,50"},  {&german, "1.234.5", "1,234.5"},
                 {&german, "21,50", "21,50"}};
    for (const Case &c : cases)
        EXPECT_EQ(FixDecimalSeparator(QString::fromLatin1(c.in), *c.locale), c.out) << c.in;
    // Runs only if the platform's data for this locale really uses another separator; in that case
    // neither "." nor "," is rewritten.
    if (other.decimalPoint() != "." && other.decimalPoint() != ",") {
        EXPECT_EQ(FixDecimalSeparator(QStringLiteral("21.5"), other), "21.5");
        EXPECT_EQ(FixDecimalSeparator(QStringLiteral("21,5"), other), "21,5");
    }
}

} // namespace
