// kelvora-datagen: writes a data file of generated readings for benchmarks and screenshots.
//   kelvora-datagen [-o FILE] [--years N] [--days N] [--minutes M] [--end YYYY-MM-DD]
// Records run at M-minute intervals up to the end date's midnight; temperature follows a daily
// wave, the battery drains slowly and is recharged every 90 days.
#include "store/RecordFormat.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <random>

using kelvora::store::formatRecord;

// The default of 5 years turns into 1826 days, and days * 86400 / step whole steps give 157766400
// / 300 = 525888 records at 5 minutes.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription("Writes a Kelvora data file of generated readings.");
    cli.addHelpOption();
    cli.addOptions({{{"o", "output"}, "Data file to write.", "file", "data.txt"},
                    {"years", "Years of readings (default 5).", "n", "5"},
                    {"days", "Days of readings (replaces --years).", "n"},
                    {"minutes", "Minutes between readings (default 5).", "m", "5"},
                    {"end", "Date of the last reading (default today).", "yyyy-mm-dd"},
                    {"comma", "Write numbers with a decimal comma."}});
    cli.process(app);

    // A missing or non-numeric --minutes reads as 0 and is raised to 1, so the step below can
    // never be zero.
    const int minutes = std::max(1, cli.value("minutes").toInt());
    // --days takes precedence over --years; years are multiplied by 365.25 and truncated, so the
    // default 5 gives 1826 days.
    const qint64 days = cli.isSet("days") ? cli.value("days").toLongLong()
                                          : qint64(cli.value("years").toDouble() * 365.25);
    const QDate end =
        cli.isSet("end") ? QDate::fromString(cli.value("end"), Qt::ISODate) : QDate::currentDate();
    // Turns the end date's Julian day number into a count of seconds at that day's midnight, in
    // whole days of 86400 s, so no time zone enters the stamps.
    const qint64 endStamp = (end.toJulianDay() - 2440588) * 86400;
    const qint64 step = minutes * 60;
    const qint64 count = days * 86400 / step;
    // First is placed so that the last record, i = count - 1, falls exactly one step before
    // endStamp; with a 5-minute step that is 23:55 of the day before the end date.
    const qint64 first = endStamp - count * step;
    const bool comma = cli.isSet("comma");

    QFile out(cli.value("output"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
        return 1;
    }
    // The fixed seed gives the same noise, and so the same file, for the same options.
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0.0, 0.15);
    // Formats with fixed decimals and, with --comma, turns the point into a comma, so 21.5 with 2
    // decimals becomes "21,50".
    auto text = [comma](double v, int decimals) {
        QString s = QString::number(v, 'f', decimals);
        return comma ? s.replace('.', ',') : s;
    };
    // These three texts are the same in every record, so they are formatted once, outside the
    // loop.
    const QString high = text(25.0, 1), low = text(3.5, 1), batt = text(3.15, 2);
    QByteArray buffer;
    buffer.reserve(1 << 20);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 t = first + i * step;
        // The cosine term is -4 at midnight, 0 at 06:00 and +4 at noon, so each day swings 8
        // degrees around a seasonal value that itself moves up to 8 either side of 12.
        const double dayPhase = double(t % 86400) / 86400.0;
        const double season = std::sin(2 * M_PI * double(t) / (365.25 * 86400));
        const double temp =
            12.0 + 8.0 * season - 4.0 * std::cos(2 * M_PI * dayPhase) + noise(random);
        // Position in a 90-day cycle, from 0 up to just under 1: the voltage falls linearly from
        // 4.15 to about 3.25 and then jumps back, with noise of standard deviation 0.005.
        const double cycle = std::fmod(double(t) / 86400.0, 90.0) / 90.0;
        const double volts = 4.15 - 0.9 * cycle + noise(random) / 30.0;
        buffer += formatRecord(t, text(temp, 2), text(volts, 2), high, low, batt);
        // Writing out once the buffer passes 1 MiB less 256 bytes keeps memory near the reserved
        // size however many records there are.
        if (buffer.size() > (1 << 20) - 256) {
            out.write(buffer);
            buffer.clear();
        }
    }
    // Writes the last, partly filled buffer; with count 0 nothing was made and the file is left
    // empty.
    out.write(buffer);
    std::printf("%lld records written to %s\n", static_cast<long long>(count),
                qPrintable(out.fileName()));
    return 0;
}
