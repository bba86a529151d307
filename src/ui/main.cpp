#include "app/Application.h"
#include "core/LocaleFormat.h"
#include "platform/Privileges.h"
#include "platform/TerminationSignals.h"
#include "ui/TForm1.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv) {
    using namespace kelvora;
    // Without a display the program runs on the offscreen platform: no window, everything
    // else (server, recording, alarms, published pages) as usual.
    const bool headless = qEnvironmentVariableIsEmpty("DISPLAY") &&
                          qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                          qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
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
