// Where the program keeps its files (portable, chosen, per-user), where the page scripts come
// from, and the command line that can choose the folder.
#include "app/CommandLine.h"
#include "core/EmbeddedFiles.h"
#include "core/FolderChoice.h"
#include "core/PageScripts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

// Parent folders are created first. A failed open stops only this helper, since ASSERT returns
// from the void function, not from the test.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Returns an empty array for a missing file, so content comparisons fail instead of throwing.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(FolderChoice, EachWayOfChoosingPutsSettingsDataAndHelpInTheirPlaces) {
    struct Case {
        const char *what;
        const char *exe;
        const char *chosen;
        bool writable;
        const char *configHome;
        const char *dataHome;
        core::Paths::Layout layout;
        const char *settings;
        const char *data;
        const char *help;
    };
    using L = core::Paths::Layout;
    // Each row is one choosing rule. A writable program folder is portable, with settings and help
    // named after the executable. A read-only or system folder uses the XDG folders with a kelvora
    // subfolder. Unset or relative XDG values fall back to .config and .local/share under home. A
    // chosen folder beats both, and its trailing slash is dropped.
    const Case cases[] = {
        {"writable program folder: portable", "/opt/kv/kelvora", "", true, "", "", L::Portable,
         "/opt/kv/kelvora.ini", "/opt/kv/Data", "/opt/kv/kelvora.html"},
        {"a renamed copy keeps its own settings", "/opt/kv/logger2", "", true, "", "", L::Portable,
         "/opt/kv/logger2.ini", "/opt/kv/Data", "/opt/kv/logger2.html"},
        {"read-only program folder: XDG folders", "/usr/bin/kelvora", "", false, "/x/cfg",
         "/x/data", L::PerUser, "/x/cfg/kelvora/kelvora.ini", "/x/data/kelvora/Data",
         "/x/data/kelvora/kelvora.html"},
        {"XDG unset: the usual fallbacks", "/usr/bin/kelvora", "", false, "", "", L::PerUser,
         "/home/ann/.config/kelvora/kelvora.ini", "/home/ann/.local/share/kelvora/Data",
         "/home/ann/.local/share/kelvora/kelvora.html"},
        {"relative XDG values are ignored", "/usr/bin/kelvora", "", false, "cfg", "data",
         L::PerUser, "/home/ann/.config/kelvora/kelvora.ini", "/home/ann/.local/share/kelvora/Data",
         "/home/ann/.local/share/kelvora/kelvora.html"},
        {"system folder writable by root: still XDG", "/usr/bin/kelvora", "", true, "/x/cfg",
         "/x/data", L::PerUser, "/x/cfg/kelvora/kelvora.ini", "/x/data/kelvora/Data",
         "/x/data/kelvora/kelvora.html"},
        {"chosen folder beats a writable program folder", "/opt/kv/kelvora", "/srv/logger", true,
         "", "", L::Chosen, "/srv/logger/kelvora.ini", "/srv/logger/Data",
         "/srv/logger/kelvora.html"},
        {"chosen folder beats the XDG folders", "/usr/bin/kelvora", "/srv/logger/", false, "/x/cfg",
         "/x/data", L::Chosen, "/srv/logger/kelvora.ini", "/srv/logger/Data",
         "/srv/logger/kelvora.html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        core::FolderChoice choice;
        choice.executablePath = QString::fromUtf8(c.exe);
        choice.chosenFolder = QString::fromUtf8(c.chosen);
        choice.programFolderWritable = c.writable;
        choice.xdgConfigHome = QString::fromUtf8(c.configHome);
        choice.xdgDataHome = QString::fromUtf8(c.dataHome);
        // A fixed home and /usr/bin as the only system folder make the fallback paths and the
        // "system folder writable by root" row predictable.
        choice.home = QStringLiteral("/home/ann");
        choice.systemFolders = {QStringLiteral("/usr/bin")};
        const core::Paths p = choice.choose();
        EXPECT_EQ(p.layout, c.layout);
        EXPECT_EQ(p.settingsFile(), QString::fromUtf8(c.settings));
        EXPECT_EQ(p.dataFolder(), QString::fromUtf8(c.data));
        // In every layout, the Web folder sits beside the Data folder and js sits inside Web.
        EXPECT_EQ(p.webFolder(), QFileInfo(p.dataFolder()).absolutePath() + "/Web");
        EXPECT_EQ(p.jsFolder(), p.webFolder() + "/js");
        EXPECT_EQ(p.helpFile(), QString::fromUtf8(c.help));
        EXPECT_TRUE(p.describe().contains(p.folder)) << p.describe().toStdString();
    }
}

TEST(FolderChoice, TheCommandLineBeatsTheEnvironmentWhichBeatsThePortableFolder) {
    QTemporaryDir dir;
    const QString exe = dir.filePath("bin/kelvora");
    QDir().mkpath(dir.filePath("bin"));
    // The environment variable is set only for this test and unset again below, so later tests in
    // the process do not pick it up.
    qputenv("KELVORA_HOME", dir.filePath("fromenv").toUtf8());
    // A folder given on the command line wins over the environment variable, while an empty one
    // lets the variable decide.
    EXPECT_EQ(core::FolderChoice::fromEnvironment(exe, dir.filePath("fromline")).choose().folder,
              dir.filePath("fromline"));
    EXPECT_EQ(core::FolderChoice::fromEnvironment(exe, {}).choose().folder,
              dir.filePath("fromenv"));
    qunsetenv("KELVORA_HOME");
    // With neither source set, the writable temporary bin folder gives the portable layout, with
    // settings beside the executable.
    const core::Paths portable = core::FolderChoice::fromEnvironment(exe, {}).choose();
    EXPECT_EQ(portable.layout, core::Paths::Layout::Portable);
    EXPECT_EQ(portable.settingsFile(), dir.filePath("bin/kelvora.ini"));
}

TEST(PageScripts, CopiedFromTheInstalledFolderWhenMissingAndExplainedWhenAbsent) {
    QTemporaryDir dir;
    core::Paths paths = core::Paths::inFolder(dir.filePath("home"), dir.filePath("kelvora"));
    paths.pageScriptsSource = dir.filePath("share/js");
    writeFile(paths.pageScriptsSource + "/jquery.min.js", "/* jquery */");
    writeFile(paths.pageScriptsSource + "/highstock.js", "/* highstock */");
    // The user already has their own highstock.js, so `install` must copy only jquery.min.js.
    writeFile(paths.jsFolder() + "/highstock.js", "/* my own */");

    core::PageScripts s = core::PageScripts::install(paths);
    EXPECT_TRUE(s.present());
    EXPECT_TRUE(s.howToGet(paths).isEmpty());
    EXPECT_EQ(readAll(paths.jsFolder() + "/jquery.min.js"), "/* jquery */");
    EXPECT_EQ(readAll(paths.jsFolder() + "/highstock.js"), "/* my own */")
        << "a user's copy is never replaced";

    // No installed copies (a package without the scripts): the start goes on, the note says
    // which file is missing, where it belongs and how to get it.
    QFile::remove(paths.jsFolder() + "/highstock.js");
    // With no source folder, nothing can be copied. jquery.min.js was copied earlier, so only
    // highstock.js is reported missing.
    paths.pageScriptsSource.clear();
    s = core::PageScripts::install(paths);
    EXPECT_FALSE(s.present());
    EXPECT_EQ(s.missing, QStringList{"highstock.js"});
    const QString note = s.howToGet(paths);
    // The note must name the missing file, the js folder, the package and the version to fetch.
    for (const QString &part :
         {QStringLiteral("highstock.js"), paths.jsFolder(), QStringLiteral("kelvora-page-scripts"),
          QStringLiteral("highcharts@12.6.2")})
        EXPECT_TRUE(note.contains(part)) << note.toStdString();
}

TEST(PageScripts, StartWritesTheHelpAndCopesWithoutScripts) {
    QTemporaryDir dir;
    core::Paths paths = core::Paths::perUser(dir.filePath("usr/bin/kelvora"), dir.filePath("cfg"),
                                             dir.filePath("data"));
    paths.pageScriptsSource.clear();
    // Folders are created before the embedded files are written.
    core::createFolders(paths);
    // The help page is written even with no script source, and then every script name is reported
    // missing.
    const core::PageScripts s = core::writeEmbeddedFiles(paths);
    EXPECT_TRUE(readAll(dir.filePath("data/kelvora/kelvora.html")).contains("<html"));
    EXPECT_EQ(s.missing, core::PageScripts::names());
    EXPECT_TRUE(QDir(dir.filePath("data/kelvora/Web/js")).exists());
}

TEST(CommandLine, OptionsAndMistakes) {
    struct Case {
        QStringList args;
        app::CommandLine::Action action;
        bool headless;
        const char *folder;
    };
    using A = app::CommandLine::Action;
    // `--portable` takes its folder from the next argument or after "=". A missing or empty
    // folder, an unknown option and a stray argument all fail.
    const Case cases[] = {
        {{"kelvora"}, A::Run, false, ""},
        {{"kelvora", "--headless"}, A::Run, true, ""},
        {{"kelvora", "--portable", "/srv/k", "--headless"}, A::Run, true, "/srv/k"},
        {{"kelvora", "--portable=/srv/k"}, A::Run, false, "/srv/k"},
        {{"kelvora", "--help"}, A::ShowHelp, false, ""},
        {{"kelvora", "--version"}, A::ShowVersion, false, ""},
        {{"kelvora", "--portable"}, A::Fail, false, ""},
        {{"kelvora", "--portable="}, A::Fail, false, ""},
        {{"kelvora", "--nosuch"}, A::Fail, false, ""},
        {{"kelvora", "stray"}, A::Fail, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        app::CommandLine line;
        EXPECT_EQ(line.parse(c.args), c.action);
        // A failed parse must explain itself. The other getters are not checked for it.
        if (c.action == A::Fail) {
            EXPECT_FALSE(line.errorText().isEmpty());
            continue;
        }
        EXPECT_EQ(line.headless(), c.headless);
        EXPECT_EQ(line.portableFolder(), QString::fromUtf8(c.folder));
    }
    app::CommandLine line;
    // The help text must mention every accepted option.
    for (const char *option : {"--help", "--version", "--headless", "--portable"})
        EXPECT_TRUE(line.helpText().contains(QLatin1String(option))) << option;
    EXPECT_TRUE(app::CommandLine::versionText().startsWith("Kelvora 1."));
}
