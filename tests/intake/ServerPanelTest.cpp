// The "Server " group as a view of Settings and ServerControl.
#include "intake/widgets/ServerPanel.h"
#include "core/Settings.h"
#include "intake/HttpReply.h"
#include "intake/HttpRequest.h"
#include "intake/HttpServer.h"
#include "intake/ServerControl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using kelvora::core::Key;
using namespace kelvora::intake;

namespace {

class ServerPanelFixture : public ::testing::Test {
protected:
    ServerPanelFixture()
        : server([](const HttpRequest &, HttpReply &) {}), control(settings, server, dir.path()),
          panel(settings, control) {
        control.setAddressSource([] { return QStringLiteral("127.0.0.1"); });
    }
    template <typename T> T *child(const char *name) {
        T *w = panel.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTemporaryDir dir;
    kelvora::core::Settings settings;
    HttpServer server;
    ServerControl control;
    ServerPanel panel;
};

TEST_F(ServerPanelFixture, ButtonStartsTheServerAndThePortIsLockedWhileItRuns) {
    settings.set(Key::edServerPort, QStringLiteral("0")); // any free port
    auto *button = child<QPushButton>("btnServer");
    auto *port = child<QLineEdit>("edServerPort");
    EXPECT_EQ(button->text(), "Start Server");
    EXPECT_EQ(port->text(), "0");
    button->click();
    ASSERT_TRUE(control.isActive());
    EXPECT_EQ(button->text(), "Stop Server");
    EXPECT_FALSE(port->isEnabled());
    button->click();
    EXPECT_EQ(button->text(), "Start Server");
    EXPECT_TRUE(port->isEnabled());
}

TEST_F(ServerPanelFixture, EditsAndBoxesWriteTheirSettingsAndFollowThem) {
    QTest::keyClicks(child<QLineEdit>("edServerUser"), "admin");
    EXPECT_EQ(settings.edServerUser(), "admin");
    child<QCheckBox>("cbServerLogin")->click();
    EXPECT_TRUE(settings.cbServerLogin());
    child<QCheckBox>("cbAuto")->click();
    EXPECT_TRUE(settings.cbAuto());
    settings.set(Key::edChartName, QStringLiteral("chart2.png"));
    EXPECT_EQ(child<QLineEdit>("edChartName")->text(), "chart2.png");
}

TEST_F(ServerPanelFixture, ShowBoxRevealsThePasswordOnlyAfterItIsTypedAgain) {
    settings.set(Key::edServerPass, QStringLiteral("s3cret"));
    control.setMainWindowVisible(true);
    auto *pass = child<QLineEdit>("edServerPass");
    auto *show = child<QCheckBox>("cbServerShow");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);

    control.setPrompt([](auto &&...) { return std::optional<QString>("wrong"); });
    show->click();
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);

    control.setPrompt([](auto &&...) { return std::optional<QString>("s3cret"); });
    show->click();
    EXPECT_TRUE(show->isChecked());
    EXPECT_EQ(pass->echoMode(), QLineEdit::Normal);
    show->click();
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
}

} // namespace
