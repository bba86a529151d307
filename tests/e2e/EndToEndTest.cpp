// The whole program without a display: readings sent by the Sender simulator over real HTTP on
// 127.0.0.1 reach the data file and the chart, survive a restart, and the published chart image
// is served.
#include "app/Application.h"
#include "chart/ChartData.h"
#include "chart/widgets/ChartImage.h"
#include "ui/TForm1.h"

#include "HttpClient.h"
#include "Sender.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "support/FileLines.h"

#include <gtest/gtest.h>

using namespace kelvora;
using chart::SeriesId;
using namespace kelvora::sender;

namespace {

// Members are built in declaration order: the clock exists before app, which is given it, and app
// exists before window, which is built on app.
struct Program {
    core::SystemClock clock;
    kelvora::app::Application app;
    ui::TForm1 window;
    explicit Program(const QString &folder)
        : app(core::Paths::forExecutable(folder + QStringLiteral("/kelvora")), clock,
              QLocale(QLocale::English, QLocale::UnitedStates)),
          window(app, true) {
        // FormCreate sets the window up before runHeadless runs it without a display; the server
        // start relies on the Auto=1 line the test writes to kelvora.ini before constructing
        // Program.
        window.FormCreate();
        window.runHeadless(); // starts the server: "Start the server automatically" is set
    }
    // Closing the window on destruction means the first Program, ended by the inner scope below,
    // is closed before the second one opens the same folder.
    ~Program() { window.close(); }
};

} // namespace

TEST(EndToEnd, ReadingsAreRecordedPlottedRestoredAndTheChartImageIsServed) {
    QTemporaryDir dir;
    // One free loopback port serves three purposes: it is written to the settings file, it is the
    // server's port, and it is the Sender's target.
    const int port = freeLoopbackPort();
    {
        // kelvora.ini sits next to the executable path that Program passes to Paths, so the
        // application reads this ESP id, port and auto-start when it starts.
        QFile ini(dir.filePath(QStringLiteral("kelvora.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[ESPConfig]\nESPid=Fridge\n[Server]\nPort=%1\nAuto=1\n")
                      .arg(port)
                      .toLatin1());
    }
    const Target target{"127.0.0.1", port, {}};
    const QString dataFile = dir.filePath(QStringLiteral("Data/data.txt"));
    struct Sent {
        const char *left, *right;
    };
    // The second reading uses a decimal comma; the expected reply and the recorded line both carry
    // it with a dot, as 21.75.
    const Sent readings[] = {{"21.50", "3.92"}, {"21,75", "3.91"}, {"22.00", "3.90"}};
    {
        Program program(dir.path());
        ASSERT_TRUE(program.app.server().isActive());
        Sender sender(target, "Fridge");
        for (const Sent &r : readings) {
            // wake polls first and then sends the data; the test expects the poll to get 404 and
            // the data request to get 200.
            const Sender::Cycle cycle = sender.wake({r.left, r.right, "-67", ""});
            EXPECT_EQ(cycle.poll.status, 404);
            ASSERT_EQ(cycle.data.status, 200) << cycle.data.error;
            const std::string left = QString(r.left).replace(',', '.').toStdString();
            EXPECT_EQ(cycle.data.body, expectedReply("Fridge", left, r.right));
            // Acknowledged means written: the reply leaves after the append.
            ASSERT_FALSE(fileLines(dataFile).isEmpty());
            // The line is already on disk when the reply arrives, because the last line then holds
            // this reading's left value.
            EXPECT_TRUE(fileLines(dataFile).last().contains(QByteArray(left.c_str())));
        }
        // A reading of -127.00 is still answered with 200, but nothing is appended, so the file
        // keeps its 3 lines.
        const HttpResult rejected = sender.sendData({"-127.00", "3.90", "-67", ""});
        EXPECT_EQ(rejected.status, 200);
        EXPECT_EQ(fileLines(dataFile).size(), 3) << "an out-of-range reading is not recorded";

        const chart::ChartModel &model = program.app.chartModel();
        // The chart model holds the same 3 readings, with the comma reading at index 1 parsed as
        // 21.75.
        ASSERT_EQ(model.count(SeriesId::Temperature), 3);
        EXPECT_FLOAT_EQ(model.value(SeriesId::Temperature, 1), 21.75f);
        EXPECT_FLOAT_EQ(model.value(SeriesId::Battery, 2), 3.90f);

        chart::ChartImage *image = program.window.chartImage();
        // Bitmap writes the chart to chartImagePath, and the server then serves that file at
        // /chart1.jpg.
        ASSERT_TRUE(image->Bitmap(image->chartImagePath()));
        const HttpResult jpeg =
            httpRequest("http://127.0.0.1:" + std::to_string(port) + "/chart1.jpg");
        ASSERT_EQ(jpeg.status, 200);
        EXPECT_EQ(jpeg.headers.at("content-type"), "image/jpeg");
        ASSERT_GT(jpeg.body.size(), 3u);
        // The body must begin with the three expected signature bytes and must also decode with
        // Qt's JPG reader to an image wider than 400 pixels.
        EXPECT_EQ(jpeg.body.substr(0, 3), std::string("\xFF\xD8\xFF"));
        const QImage decoded = QImage::fromData(
            QByteArray(jpeg.body.data(), static_cast<qsizetype>(jpeg.body.size())), "JPG");
        EXPECT_FALSE(decoded.isNull());
        EXPECT_GT(decoded.width(), 400);
    }
    // A restart rebuilds the same chart from the data file.
    Program again(dir.path());
    // A new Program over the same folder rebuilds the model from data.txt alone, so indexes 0 and
    // 2 must match the first and last readings sent.
    const chart::ChartModel &model = again.app.chartModel();
    ASSERT_EQ(model.count(SeriesId::Temperature), 3);
    EXPECT_FLOAT_EQ(model.value(SeriesId::Temperature, 0), 21.5f);
    EXPECT_FLOAT_EQ(model.value(SeriesId::Temperature, 2), 22.0f);
    EXPECT_FLOAT_EQ(model.value(SeriesId::Battery, 0), 3.92f);
}
