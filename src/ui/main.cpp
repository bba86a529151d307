#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ConvertCommand.h"
#include "core/FolderChoice.h"
#include "core/LocaleFormat.h"
#include "platform/Privileges.h"
#include "platform/TerminationSignals.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

namespace {

QStringList argumentList(int argc, char **argv) {
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

// --help, --version and mistakes are answered before any window system is touched, so they
// work without a display.
int answerWithoutRunning(kelvora::app::CommandLine::Action action,
                         const kelvora::app::CommandLine &commandLine, int argc, char **argv) {
    QCoreApplication core(argc, argv); // the help text names the program from its arguments
    switch (action) {
    case kelvora::app::CommandLine::Action::ShowHelp:
        std::fputs(qPrintable(commandLine.helpText()), stdout);
        return 0;
    case kelvora::app::CommandLine::Action::ShowVersion:
        std::printf("%s\n", qPrintable(kelvora::app::CommandLine::versionText()));
        return 0;
    default:
        std::fprintf(stderr, "kelvora: %s\nTry 'kelvora --help'.\n",
                     qPrintable(commandLine.errorText()));
        return 2;
    }
}

} // namespace

int main(int argc, char **argv) {
    using namespace kelvora;
    {
        // --convert needs no window: it runs before any display is touched.
        const QStringList arguments = argumentList(argc, argv);
        if (app::ConvertCommand::wanted(arguments)) {
            QCoreApplication cli(argc, argv);
            return app::ConvertCommand::run(
                QCoreApplication::arguments(),
                core::Paths::forExecutable(QCoreApplication::applicationFilePath()),
                core::systemLocale(), stdout, stderr);
        }
    }
    app::CommandLine commandLine;
    const auto action = commandLine.parse(argumentList(argc, argv));
    if (action != app::CommandLine::Action::Run)
        return answerWithoutRunning(action, commandLine, argc, argv);

    // Without a display, or when asked, the program runs on the offscreen platform: no window,
    // everything else (server, recording, alarms, published pages) as usual.
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") &&
                           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool headless = commandLine.headless() || noDisplay;
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The embedded browser (Highchart tab) shares its graphics context and refuses to start its
    // sandbox under the super-user.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (platform::runningAsRoot() && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));

    core::SystemClock clock;
    const core::Paths paths =
        core::FolderChoice::fromEnvironment(QCoreApplication::applicationFilePath(),
                                            commandLine.portableFolder())
            .choose();
    kelvora::app::Application app(paths, clock, core::systemLocale());
    ui::TForm1 window(app, headless);
    platform::TerminationSignals termination;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &window,
                     &ui::TForm1::requestClose);

    window.FormCreate();
    // One line says where the files are, so a user of an installed copy finds them.
    const QString where =
        QStringLiteral("%1; settings file: %2").arg(paths.describe(), paths.settingsFile());
    if (headless)
        std::printf("Kelvora runs without a window (%s), %s\n",
                    noDisplay ? "no display found" : "--headless", qPrintable(where));
    else
        std::printf("Kelvora uses the %s\n", qPrintable(where));
    const QString scripts = app.pageScripts().howToGet(paths);
    if (!scripts.isEmpty())
        std::printf("%s\n", qPrintable(scripts));
    std::fflush(stdout);
    if (headless)
        window.runHeadless();
    else if (app.settings().cbStartMinimized())
        window.showMinimized();
    else
        window.show();
    return qapp.exec();
}
