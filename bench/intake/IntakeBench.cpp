// Requests per second for a 50 KB file of the Web folder: Kelvora's server next to nginx
// serving the same file, both on 127.0.0.1 with keep-alive off, measured by wrk in one run.
#include "core/Settings.h"
#include "core/SharedState.h"
#include "intake/HttpServer.h"
#include "intake/IntakeSettings.h"
#include "intake/MimeTable.h"
#include "intake/RequestHandler.h"

#include <HttpClient.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kelvora;

namespace {

// Figures parsed from one wrk run; they stay zero or empty when wrk cannot be started or prints no
// matching line.
struct WrkFigures {
    double requestsPerSecond = 0;
    std::string latency; // average
    std::string errors;  // socket errors and non-2xx lines, if any
};

// The Connection: close header makes every request open a new connection, and 2>&1 folds wrk's
// error output into the same pipe so it is parsed as well.
WrkFigures runWrk(const std::string &url, int threads, int connections, int seconds) {
    const std::string command = "wrk -t" + std::to_string(threads) + " -c" +
                                std::to_string(connections) + " -d" + std::to_string(seconds) +
                                "s -H 'Connection: close' " + url + " 2>&1";
    WrkFigures figures;
    FILE *out = ::popen(command.c_str(), "r");
    if (!out)
        return figures;
    char line[512];
    // Each output line is checked in turn; a line longer than the 511 characters fgets can hold is
    // read as several pieces.
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        // rfind at position 0 is a prefix test, and 13 is the length of "Requests/sec:", so atof
        // reads the number after it. Of the lines holding "Latency", only the first is kept: the
        // 12 characters after the word, which hold the average column.
        if (text.rfind("Requests/sec:", 0) == 0)
            figures.requestsPerSecond = std::atof(text.c_str() + 13);
        else if (text.find("Latency") != std::string::npos && figures.latency.empty())
            figures.latency = text.substr(text.find("Latency") + 7, 12);
        else if (text.find("Socket errors") != std::string::npos ||
                 text.find("Non-2xx") != std::string::npos)
            figures.errors += text;
    }
    ::pclose(out);
    return figures;
}

// Picks the run with the middle requests per second; with an even count it takes the upper middle,
// e.g. 4 runs give index 2. parseOptions keeps rounds at 1 or more, so compare never passes an
// empty vector.
WrkFigures median(std::vector<WrkFigures> runs) {
    std::sort(runs.begin(), runs.end(), [](const WrkFigures &a, const WrkFigures &b) {
        return a.requestsPerSecond < b.requestsPerSecond;
    });
    return runs[runs.size() / 2];
}

// Starts nginx on 127.0.0.1:port serving `root`, with a throw-away prefix; returns its pid.
pid_t startNginx(const QString &prefix, const QString &root, int port) {
    // The pid file, the error log and the temporary paths in the config all sit under prefix, so
    // nginx writes nothing outside the throw-away folder.
    QDir().mkpath(prefix + "/logs");
    const QString conf = prefix + "/nginx.conf";
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    // keepalive_timeout 0 matches wrk's Connection: close. The types block maps only jpg, the one
    // file served.
    QString text = QStringLiteral("worker_processes auto;\n"
                                  "pid %1/nginx.pid;\n"
                                  "error_log %1/logs/error.log;\n"
                                  "events { worker_connections 1024; }\n"
                                  "http {\n"
                                  "  access_log off;\n"
                                  "  sendfile on;\n"
                                  "  keepalive_timeout 0;\n"
                                  "  client_body_temp_path %1/tmp;\n"
                                  "  proxy_temp_path %1/tmp;\n"
                                  "  fastcgi_temp_path %1/tmp;\n"
                                  "  uwsgi_temp_path %1/tmp;\n"
                                  "  scgi_temp_path %1/tmp;\n"
                                  "  types { image/jpeg jpg; }\n"
                                  "  server {\n"
                                  "    listen 127.0.0.1:%2;\n"
                                  "    root %3;\n"
                                  "  }\n"
                                  "}\n")
                       .arg(prefix)
                       .arg(port)
                       .arg(root);
    // The user directive is only honoured when the master runs as root; naming root keeps the
    // workers under the same account as this process.
    if (::geteuid() == 0)
        text.prepend(QStringLiteral("user root;\n"));
    f.write(text.toUtf8());
    f.close();
    // "daemon off;" keeps nginx in the foreground, so the pid returned is nginx's master itself,
    // which main can signal and wait for. A failed fork returns -1, which main checks for.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray p = prefix.toLocal8Bit(), c = conf.toLocal8Bit();
        ::execlp("nginx", "nginx", "-p", p.constData(), "-c", c.constData(), "-g", "daemon off;",
                 static_cast<char *>(nullptr));
        // Reached only when exec fails; _Exit leaves the child without running the parent's exit
        // handlers or destructors.
        std::_Exit(127);
    }
    return pid;
}

// Defaults used when no flag overrides them.
struct BenchOptions {
    int seconds = 10;
    int connections = 16;
    int threads = 2;
    int rounds = 3;
};

// Reads flag and value pairs, stepping by two: an unknown flag is skipped together with its value,
// and a last flag with no value is ignored. Only rounds is clamped, so "--rounds 0" gives 1 round.
BenchOptions parseOptions(int argc, char **argv) {
    BenchOptions o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            o.seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--connections"))
            o.connections = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--threads"))
            o.threads = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            o.rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    return o;
}

// A Web folder holding a 50 KB chart1.jpg, readable by nginx's workers.
QString makeWebFolder(const QTemporaryDir &dir) {
    // QTemporaryDir creates its folder readable by the owner only; adding read and execute for
    // others lets nginx workers running as another user reach the Web folder.
    const QString web = dir.path() + "/Web";
    QDir().mkpath(web);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    QFile file(web + "/chart1.jpg");
    file.open(QIODevice::WriteOnly);
    // 50 KiB of one repeated byte: only the size matters to the benchmark, not valid JPEG content.
    file.write(QByteArray(50 * 1024, '\xAB'));
    return web;
}

// Alternates the two servers so that both see the same load on a shared machine; prints each
// round and the median of each server.
void compare(const BenchOptions &o, int ourPort, int nginxPort) {
    const std::string path = "/chart1.jpg";
    std::vector<WrkFigures> ourRounds, theirRounds;
    // In each round our server is measured first and nginx right after it, so a change in machine
    // load during the run falls on both.
    for (int round = 0; round < o.rounds; ++round) {
        ourRounds.push_back(runWrk("http://127.0.0.1:" + std::to_string(ourPort) + path, o.threads,
                                   o.connections, o.seconds));
        theirRounds.push_back(runWrk("http://127.0.0.1:" + std::to_string(nginxPort) + path,
                                     o.threads, o.connections, o.seconds));
        std::printf("round %d: kelvora %.1f, nginx %.1f requests/s\n", round + 1,
                    ourRounds.back().requestsPerSecond, theirRounds.back().requestsPerSecond);
    }
    const WrkFigures ours = median(ourRounds);
    const WrkFigures theirs = median(theirRounds);
    std::printf("median of %d rounds\n", o.rounds);
    std::printf("kelvora (libmicrohttpd): %10.1f requests/s, latency avg %s\n%s",
                ours.requestsPerSecond, ours.latency.c_str(), ours.errors.c_str());
    std::printf("nginx:                   %10.1f requests/s, latency avg %s\n%s",
                theirs.requestsPerSecond, theirs.latency.c_str(), theirs.errors.c_str());
    // The ratio is 0 when nginx managed no requests, which avoids a division by zero; 6000 against
    // 10000 requests/s gives 0.60, which is reported as met.
    const double ratio =
        theirs.requestsPerSecond > 0 ? ours.requestsPerSecond / theirs.requestsPerSecond : 0;
    std::printf("ratio kelvora/nginx: %.2f (target at least 0.50): %s\n", ratio,
                ratio >= 0.5 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const BenchOptions options = parseOptions(argc, argv);
    // The peers are not part of Kelvora's own setup.
    if (std::system("command -v wrk >/dev/null && command -v nginx >/dev/null") != 0) {
        std::fprintf(stderr, "bench_intake needs wrk and nginx: run bench/setup.sh\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString web = makeWebFolder(dir);

    core::Settings settings;
    core::SharedState state;
    intake::IntakeSettings intakeSettings(settings);
    const intake::MimeTable mime;
    // The handler serves files from the same Web folder nginx uses, so both servers send the same
    // 50 KB file.
    intake::RequestHandler handler(state, intakeSettings, mime, intake::WebFolder(web),
                                   QLocale::c());
    // Every request the server receives is passed to the handler's GET entry point.
    intake::HttpServer server([&](const intake::HttpRequest &request, intake::HttpReply &reply) {
        handler.HTTPServerCommandGet(request, reply);
    });
    QString error;
    // Port 0 lets the system choose a free port; server.boundPort() later gives the chosen one to
    // compare.
    if (!server.start(QStringLiteral("127.0.0.1"), 0, &error)) {
        std::fprintf(stderr, "kelvora server: %s\n", qPrintable(error));
        return 1;
    }
    const int nginxPort = sender::freeLoopbackPort();
    const pid_t nginx = startNginx(dir.path() + "/nginx", web, nginxPort);
    if (nginx <= 0) {
        std::fprintf(stderr, "cannot start nginx (bench/setup.sh installs it)\n");
        return 1;
    }
    // Wait until nginx answers before measuring.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Polls up to 50 times at 100 ms, about 5 s in all; if nginx never answers 200, the loop
        // simply ends and the measurement goes ahead.
        if (sender::httpRequest("http://127.0.0.1:" + std::to_string(nginxPort) + "/chart1.jpg")
                .status == 200)
            break;
        ::usleep(100 * 1000);
    }
    // The server's limits are printed so that the figures can be read together with them.
    const auto limits = server.limits();
    std::printf("50 KB file, wrk -t%d -c%d -d%ds, Connection: close, 127.0.0.1\n", options.threads,
                options.connections, options.seconds);
    std::printf("kelvora limits: %u connections, %u per address, %u s timeout, %zu bytes per "
                "connection, %zu KiB thread stack\n",
                limits.connectionLimit, limits.perAddressLimit, limits.timeoutSeconds,
                limits.connectionMemory, limits.threadStackBytes / 1024);
    // Afterwards nginx gets SIGQUIT, its graceful shutdown, and waitpid reaps the child.
    compare(options, server.boundPort(), nginxPort);
    ::kill(nginx, SIGQUIT);
    ::waitpid(nginx, nullptr, 0);
    return 0;
}
