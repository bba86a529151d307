#include "app/Application.h"
#include "app/ConvertCommand.h"
#include "core/LocaleFormat.h"
#include "platform/TerminationSignals.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    using namespace kelvora;
    {
        // --convert and --help need no window: they run before any display is touched.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (app::ConvertCommand::wanted(arguments)) {
            QCoreApplication cli(argc, argv);
            return app::ConvertCommand::run(
                QCoreApplication::arguments(),
                core::Paths::forExecutable(QCoreApplication::applicationFilePath()),
                core::systemLocale(), stdout, stderr);
        }
    }
    // Without a display the program runs on the offscreen platform: no window, everything
    // else (server, recording, alarms, published pages) as usual.
    const bool headless = qEnvironmentVariableIsEmpty("DISPLAY") &&
                          qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                          qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));

    core::SystemClock clock;
    kelvora::app::Application app(
        core::Paths::forExecutable(QCoreApplication::applicationFilePath()), clock,
        core::systemLocale());
    ui::TForm1 window(app, headless);
    platform::TerminationSignals termination;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &window,
                     &ui::TForm1::requestClose);

    window.FormCreate();
    if (headless) {
        std::printf("Kelvora runs without a window (no display found); settings file: %s\n",
                    qPrintable(app.paths().settingsFile()));
        std::fflush(stdout);
        window.runHeadless();
    } else if (app.settings().cbStartMinimized()) {
        window.showMinimized();
    } else {
        window.show();
    }
    return qapp.exec();
}
