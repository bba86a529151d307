// File serving through real HTTP on 127.0.0.1: authorization, the Web folder's boundary,
// HEAD and POST, and the 404 bodies.
#include "intake/IntakeTestServer.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

TEST_F(WebServing, TheAuthorizationHeaderIsReadStrictly) {
    struct Case {
        const char *header; // the whole field value; nullptr: no Authorization header
        int status;
    };
    // "admin:s3cret!" is YWRtaW46czNjcmV0IQ== in base64.
    const Case cases[] = {
        {"Basic YWRtaW46czNjcmV0IQ==", 200},
        {"basic YWRtaW46czNjcmV0IQ==", 200}, // the scheme name in any case
        {"BASIC YWRtaW46czNjcmV0IQ==", 200},
        {"bAsIc YWRtaW46czNjcmV0IQ==", 200},
        {"Basic   YWRtaW46czNjcmV0IQ==", 200},   // more than one blank before the token
        {nullptr, 401},                          // no credentials
        {"Basic", 401},                          // no token
        {"Basic ", 401},                         // empty token
        {"YWRtaW46czNjcmV0IQ==", 401},           // no scheme
        {"Bearer YWRtaW46czNjcmV0IQ==", 401},    // another scheme
        {"Basics YWRtaW46czNjcmV0IQ==", 401},    // not the scheme name
        {"Basic YWRtaW46czNjcmV0IQ", 401},       // padding left out
        {"Basic YWRtaW46czNjcmV0IQ===", 401},    // too much padding
        {"Basic YWRtaW46czNjcmV0IQ=x", 401},     // data after the padding
        {"Basic YWRtaW46 czNjcmV0IQ==", 401},    // a blank inside the token
        {"Basic YWRtaW46czNjcmV0*Q==", 401},     // outside the alphabet
        {"Basic YWRtaW46czNjcmV0-Q==", 401},     // the URL-safe alphabet
        {"Basic YWRtaW4=", 401},                 // no colon: "admin"
        {"Basic YWRtaW46czNjcmV0IQBqdW5r", 401}, // "admin:s3cret!\0junk"
        {"Basic YWRtaW4AOnMzY3JldCE=", 401},     // "admin\0:s3cret!"
        {"Basic YWRtaW46czNjcmV0", 401},         // a prefix of the password
        {"Basic YWRtaW46czNjcmV0ISE=", 401},     // the password and one more character
        {"Basic QWRtaW46czNjcmV0IQ==", 401},     // "Admin:s3cret!": case counts
    };
    s.settings.set(Key::cbServerLogin, true);
    s.settings.set(Key::edServerUser, QStringLiteral("admin"));
    s.settings.set(Key::edServerPass, QStringLiteral("s3cret!"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header ? c.header : "(none)");
        HttpOptions o;
        if (c.header)
            o.headers.push_back(std::string("Authorization: ") + c.header);
        const auto r = s.get("/chart1.jpg", o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body.size(), c.status == 200 ? 5000u : kAuthFailedHtml.size());
    }
    // A password beyond ASCII matches as UTF-8 only.
    s.settings.set(Key::edServerPass, QString::fromUtf8("p\xc3\xa4sswort"));
    HttpOptions utf8, latin1;
    utf8.headers = {"Authorization: Basic YWRtaW46cMOkc3N3b3J0"};
    latin1.headers = {"Authorization: Basic YWRtaW46cORzc3dvcnQ="};
    EXPECT_EQ(s.get("/chart1.jpg", utf8).status, 200);
    EXPECT_EQ(s.get("/chart1.jpg", latin1).status, 401);
}

TEST_F(WebServing, OnlyRegularFilesAreServedAndSpecialOnesNeverBlock) {
    const QByteArray web = QFile::encodeName(s.web);
    ASSERT_EQ(::mkfifo(web + "/pipe.htm", 0644), 0);
    ASSERT_EQ(::symlink("pipe.htm", web + "/to-pipe.htm"), 0);
    ASSERT_EQ(::mkdir(web + "/folder.htm", 0755), 0);
    ASSERT_EQ(::symlink("/dev/zero", web + "/zero.htm"), 0);
    const int unixSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = web + "/socket.htm";
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(unixSocket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // A writer that keeps the FIFO open: a blocking read would now wait for data forever.
    const int writer = ::open(web + "/pipe.htm", O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    struct Case {
        const char *path;
        const char *what;
    };
    const Case cases[] = {
        {"/pipe.htm", "a FIFO"},     {"/to-pipe.htm", "a link inside the folder to a FIFO"},
        {"/folder.htm", "a folder"}, {"/zero.htm", "a link to a device"},
        {"/socket.htm", "a socket"}, {"/PIPE.HTM", "a FIFO found without case"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *method : {"GET", "HEAD"}) {
            HttpOptions o = as(method);
            o.timeoutMs = 3000; // a blocked request would run into this
            const auto r = s.get(c.path, o);
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.status, 404);
            EXPECT_LT(r.seconds, 1.0);
        }
    }
    EXPECT_EQ(s.get("/sample.htm").status, 200);
    QElapsedTimer stopping;
    stopping.start();
    s.server.stop();
    EXPECT_LT(stopping.elapsed(), 2000) << "a request still hangs on a special file";
    ::close(writer);
    ::close(unixSocket);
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
