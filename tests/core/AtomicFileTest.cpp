// Whole-file rewrites on a disk that fills up: the old file stays, the failure is reported and
// no temporary file is left behind.
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/DiskFull.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using kelvora::core::AtomicFile;
using kelvora::core::writeFileAtomically;
using kelvora::test::DiskFull;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct AtomicFileTest : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("kelvora.ini")); }
    void SetUp() override { ASSERT_TRUE(writeFileAtomically(path(), "old contents\n")); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

TEST_F(AtomicFileTest, ReplacesTheFileWholeAndOwnerOnlyWhenAsked) {
    QString error;
    ASSERT_TRUE(writeFileAtomically(path(), "new contents\n", &error, true)) << error.toStdString();
    EXPECT_EQ(readAll(path()), "new contents\n");
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_FALSE(QFile::permissions(path()) & others);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kelvora.ini")});
}

TEST_F(AtomicFileTest, AFullDiskKeepsTheOldFileAndSaysWhy) {
    // Room for nothing, for part of the new contents, for all but the last byte, and for all
    // of it with the flush to the disk failing.
    const QByteArray contents(100000, 'x');
    for (long long room : {0LL, 10LL, 65536LL, 99999LL, 100000LL}) {
        SCOPED_TRACE(room);
        QString error;
        bool ok = true;
        {
            DiskFull full(dir.path(), room);
            ok = writeFileAtomically(path(), contents, &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, QStringLiteral("No space left on device"));
        EXPECT_EQ(readAll(path()), "old contents\n");
        EXPECT_EQ(entries(), QStringList{QStringLiteral("kelvora.ini")}) << "temporary file left";
    }
}

TEST_F(AtomicFileTest, StreamedWritesStopAtTheFirstFailure) {
    QString error;
    {
        DiskFull full(dir.path(), 5);
        AtomicFile out(path());
        EXPECT_TRUE(out.write("12345"));
        EXPECT_FALSE(out.write("6"));
        EXPECT_FALSE(out.write("7")); // skipped, the first reason stays
        EXPECT_FALSE(out.commit());
        error = out.errorString();
    }
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    EXPECT_EQ(readAll(path()), "old contents\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kelvora.ini")});

    // Enough room: the parts are joined in order.
    AtomicFile out(path());
    EXPECT_TRUE(out.write("a,") && out.write(QByteArray("b\n")));
    ASSERT_TRUE(out.commit()) << out.errorString().toStdString();
    EXPECT_EQ(readAll(path()), "a,b\n");
}

TEST_F(AtomicFileTest, AMissingFolderIsAFailureWithAReason) {
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("none/x.txt")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
