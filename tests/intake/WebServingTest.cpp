// File serving through real HTTP on 127.0.0.1: authorization, the Web folder's boundary,
// HEAD and POST, and the 404 bodies.
#include "intake/IntakeTestServer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using kelvora::core::Key;
using kelvora::intake::RequestHandler;
using kelvora::intake::test::IntakeTestServer;
using kelvora::sender::HttpOptions;

namespace {

const std::string kNotFoundHtml =
    "<html><head><title>Error</title></head><body><h1>Not Found</h1></body></html>";
const std::string kAuthFailedHtml =
    "<html><head><title>Error</title></head><body><h1>Authentication failed</h1></body></html>";

class WebServing : public ::testing::Test {
protected:
    void SetUp() override {
        s.writeWebFile(QStringLiteral("chart1.jpg"), QByteArray(5000, '\xff'));
        s.writeWebFile(QStringLiteral("sample.htm"), "<html>sample</html>");
        s.writeWebFile(QStringLiteral("js/highstock.js"), "var chart;");
        QFile secret(s.dir.path() + QStringLiteral("/secret.txt"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("settings and passwords");
    }
    HttpOptions as(const std::string &method, const std::string &credentials = {}) {
        HttpOptions o;
        o.method = method;
        o.userPassword = credentials;
        return o;
    }
    IntakeTestServer s;
};

TEST_F(WebServing, ServesFilesWithTheirMediaTypeAndSize) {
    struct Case {
        const char *path;
        const char *type;
        size_t size;
    } cases[] = {{"/chart1.jpg", "image/jpeg", 5000},
                 {"/sample.htm", "text/html", 19},
                 {"/js/highstock.js", nullptr, 10},
                 {"/./js//highstock.js", nullptr, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = s.get(c.path);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body.size(), c.size);
        EXPECT_EQ(r.headers.at("content-length"), std::to_string(c.size));
        EXPECT_EQ(r.headers.at("connection"), "close");
        if (c.type)
            EXPECT_EQ(r.headers.at("content-type"), c.type);
        else
            EXPECT_NE(r.headers.at("content-type").find("javascript"), std::string::npos);
    }
}

TEST_F(WebServing, ChartImageIsFoundUnderTheNameAsTyped) {
    const auto r = s.get("/Chart1.JPG");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), 5000u);
    EXPECT_EQ(r.headers.at("content-type"), "image/jpeg");
    EXPECT_EQ(s.get("/JS/HighStock.js").status, 200);
}

TEST_F(WebServing, AuthorizationGuardsFilesButNeverReadings) {
    struct Case {
        bool login;
        const char *credentials;
        int status;
    } cases[] = {{false, "", 200},
                 {true, "", 401},
                 {true, "admin:wrong", 401},
                 {true, "Admin:s3cret", 401},
                 {true, "admin:s3cret", 200},
                 {false, "x:y", 200}};
    s.settings.set(Key::edServerUser, QStringLiteral("admin"));
    s.settings.set(Key::edServerPass, QStringLiteral("s3cret"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.login ? "login " : "open ") + c.credentials);
        s.settings.set(Key::cbServerLogin, c.login);
        const auto r = s.get("/chart1.jpg", as("GET", c.credentials));
        EXPECT_EQ(r.status, c.status);
        if (c.status == 401) {
            EXPECT_EQ(r.headers.at("www-authenticate"), "Basic realm=\"MJPEG-Cam\"");
            EXPECT_EQ(r.body, kAuthFailedHtml);
        } else {
            EXPECT_EQ(r.headers.at("content-type"), "image/jpeg");
            EXPECT_EQ(r.body.size(), 5000u);
        }
        const auto data = s.get("/?id=Fridge&leftaxis=20&rightaxis=4&rssi=-60");
        EXPECT_EQ(data.status, 200);
        EXPECT_FALSE(data.body.empty());
    }
}

TEST_F(WebServing, NothingOutsideTheWebFolderIsEverServed) {
    ASSERT_EQ(::symlink("../secret.txt", (s.web + "/link.txt").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("..", (s.web + "/up").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("chart1.jpg", (s.web + "/inside.jpg").toLocal8Bit().constData()), 0);
    const char *attempts[] = {"/../secret.txt",
                              "/js/../../secret.txt",
                              "/%2e%2e/secret.txt",
                              "/%2E%2E/secret.txt",
                              "/js/%2e%2e/%2e%2e/secret.txt",
                              "/..%2fsecret.txt",
                              "/..%2Fsecret.txt",
                              "/..%5csecret.txt",
                              "/js%5c..%5c..%5csecret.txt",
                              "/sample.htm%00.jpg",
                              "/chart1.jpg%00",
                              "/link.txt",
                              "/up/secret.txt",
                              "/js/../sample.htm",
                              "/%2e%2e%2f%2e%2e%2fetc/passwd"};
    for (const char *path : attempts) {
        SCOPED_TRACE(path);
        const auto get = s.get(path);
        EXPECT_EQ(get.status, 404);
        EXPECT_EQ(get.body, "");
        EXPECT_EQ(s.get(path, as("HEAD")).status, 404);
    }
    EXPECT_EQ(s.get("/inside.jpg").status, 200); // a link that stays inside is fine
}

TEST_F(WebServing, MissingFilesAndFoldersGive404WithABodyOnlyForOtherMethods) {
    for (const char *path : {"/", "/missing.htm", "/js", "/js/"}) {
        SCOPED_TRACE(path);
        const auto get = s.get(path);
        EXPECT_EQ(get.status, 404);
        EXPECT_EQ(get.body, "");
        const auto post = s.get(path, as("POST"));
        EXPECT_EQ(post.status, 404);
        EXPECT_EQ(post.body, kNotFoundHtml);
        const auto head = s.get(path, as("HEAD"));
        EXPECT_EQ(head.status, 404);
        EXPECT_EQ(head.body, "");
        EXPECT_EQ(head.headers.at("content-length"), std::to_string(kNotFoundHtml.size()));
    }
}

TEST_F(WebServing, HeadIsServedLikeGetWithoutTheBody) {
    const auto head = s.get("/chart1.jpg", as("HEAD"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.headers.at("content-length"), "5000");
    EXPECT_EQ(head.headers.at("content-type"), "image/jpeg");
}

TEST_F(WebServing, PostIsAlwaysAFileRequest) {
    const auto reading = s.get("/?id=Fridge&leftaxis=21.5&rightaxis=3.9&rssi=-60", as("POST"));
    EXPECT_EQ(reading.status, 404);
    EXPECT_EQ(reading.body, kNotFoundHtml);
    EXPECT_EQ(s.watch.calls, 0);
    EXPECT_EQ(s.state.reading.RssiText, "?");
    const auto file = s.get("/sample.htm?x=1", as("POST"));
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "<html>sample</html>");
}

TEST_F(WebServing, OtherMethodsAreNotImplemented) {
    const auto r = s.get("/sample.htm", as("DELETE"));
    EXPECT_EQ(r.status, 501);
    EXPECT_EQ(s.state.ServerBusy, 0);
}

} // namespace
