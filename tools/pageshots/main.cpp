// Pictures of every page of the main window at its minimum size and at a maximised size, for
// looking at the layout: kelvora-pageshots OUTFOLDER [WIDTHxHEIGHT]. Runs the real window in a
// scratch folder (a first start); under xvfb-run it uses the X11 style and fonts.
#include "app/Application.h"
#include "core/Clock.h"
#include "core/LocaleFormat.h"
#include "ui/TForm1.h"
#include "ui_TForm1.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
    using namespace kelvora;
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvora-pageshots OUTFOLDER [WIDTHxHEIGHT]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QSize big(1920, 1040);
    if (argc > 2) {
        const QStringList wh = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
        if (wh.size() == 2)
            big = QSize(wh[0].toInt(), wh[1].toInt());
    }
    QDir().mkpath(out);
    QTemporaryDir scratch;
    core::SystemClock clock;
    app::Application app(core::Paths::forExecutable(scratch.filePath(QStringLiteral("kelvora"))),
                         clock, core::systemLocale());
    ui::TForm1 window(app, false);
    window.FormCreate();
    app.settings().set(core::Key::cbHighChart, true);
    window.show();
    auto *pages = window.form()->PageControl1;
    for (const QSize size : {window.minimumSize(), big}) {
        window.resize(size);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            for (int n = 0; n < 5; ++n)
                QApplication::processEvents();
            const QString file = QStringLiteral("%1/page%2-%3x%4.png")
                                     .arg(out)
                                     .arg(i)
                                     .arg(size.width())
                                     .arg(size.height());
            window.grab().save(file);
            std::printf("%s\n", qPrintable(file));
        }
    }
    window.close();
    return 0;
}
