/*
 * Runs the CSV conversion from the command line without a window. wanted() spots --convert in the
 * raw arguments, and addOptions() registers the three options with any parser. run() parses with
 * its own parser, loads the settings read-only, checks the date pattern and hands the data file to
 * the CSV converter. The CSV goes to a file when -o is given, otherwise it is streamed to `out`;
 * messages go to `err`.
 */
#include "app/ConvertCommand.h"

#include "core/Settings.h"
#include "store/CsvConverter.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace kelvora::app {

namespace {
const QString ConvertName = QStringLiteral("convert");
const QString OutputName = QStringLiteral("o");
const QString DateFormatName = QStringLiteral("date-format");

// Writes the text in the local 8-bit encoding with no newline added, so callers append "\n"
// themselves; the result of fwrite is not checked.
void print(std::FILE *to, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
}
} // namespace

// Skips the program name and matches only the long spellings, so {"kelvora", "--convert=a.dat"}
// gives true.
bool ConvertCommand::wanted(const QStringList &arguments) {
    for (const QString &a : arguments.mid(1))
        if (a == QLatin1String("--convert") || a.startsWith(QLatin1String("--convert=")))
            return true;
    return false;
}

void ConvertCommand::addOptions(QCommandLineParser &parser) {
    parser.addOption({ConvertName,
                      QStringLiteral("Convert the data file DATAFILE to CSV and exit (no window). "
                                     "The delimiter is \";\" where the decimal separator is "
                                     "\",\", otherwise \",\"."),
                      QStringLiteral("DATAFILE")});
    parser.addOption({OutputName,
                      QStringLiteral("With --convert: write the CSV to OUT.csv (replaced whole) "
                                     "instead of standard output."),
                      QStringLiteral("OUT.csv")});
    parser.addOption({DateFormatName,
                      QStringLiteral("With --convert: the date format, e.g. \"yyyy mm dd-HH:mm\" "
                                     "(yyyy yy mmm mm ddd dd HH; mm after HH is minutes). Default: "
                                     "the CSV date format of the Settings file."),
                      QStringLiteral("PATTERN")});
}

int ConvertCommand::run(const QStringList &arguments, const core::Paths &paths,
                        const QLocale &locale, std::FILE *out, std::FILE *err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kelvora, a data logger for the ESP8266 Sender. Without options it opens "
                       "its window (or runs without one where there is no display)."));
    const QCommandLineOption help = parser.addHelpOption();
    addOptions(parser);
    if (!parser.parse(arguments)) {
        print(err, parser.errorText() + QStringLiteral("\n"));
        return 2;
    }
    // Without --convert there is nothing to convert, so the help text is printed and the status is
    // 0.
    if (parser.isSet(help) || !parser.isSet(ConvertName)) {
        print(out, parser.helpText());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        print(
            err,
            QStringLiteral("Unexpected argument: %1\n").arg(parser.positionalArguments().first()));
        return 2;
    }
    const QString dataFile = parser.value(ConvertName);
    // isFile() is false both for a missing path and for a directory, and both are reported with
    // status 1.
    if (!QFileInfo(dataFile).isFile()) {
        print(err, QStringLiteral("No data file %1\n").arg(dataFile));
        return 1;
    }

    core::Settings settings; // read only: nothing is written back
    core::SettingsEnvironment env;
    env.programFolder = paths.programFolder;
    env.dataFolder = paths.dataFolder();
    // The loaded settings supply the default date format and the two axis titles used in the
    // format below.
    settings.load(paths.settingsFile(), env, locale);
    const QString pattern =
        parser.isSet(DateFormatName) ? parser.value(DateFormatName) : settings.CsvDateFormat();
    // Either character could clash with the CSV delimiter, which is ';' or ','; a pattern such as
    // "dd,mm" is refused with status 2.
    if (pattern.contains(QLatin1Char(',')) || pattern.contains(QLatin1Char(';'))) {
        print(err, QStringLiteral("The date format must not contain \",\" or \";\"\n"));
        return 2;
    }
    const store::CsvFormat format{pattern, store::CsvConverter::delimiterFor(locale),
                                  settings.edLeftAxis(), settings.edRightAxis(), locale};
    QString error;
    bool ok = false;
    // With -o, the converter writes the file itself and reports any failure through `error`.
    if (parser.isSet(OutputName)) {
        ok = store::CsvConverter::convertFile(dataFile, parser.value(OutputName), format, &error);
    } else {
        ok = store::CsvConverter::convertToSink(
            dataFile, format,
            [out](std::string_view bytes) {
                // The sink reports failure when fwrite writes fewer bytes than it was given, for
                // example on a full disk or a closed pipe.
                return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            },
            &error);
        // The flush happens even after a failed conversion. A message from the converter is kept,
        // and only a failure without a message gets the generic standard-output text.
        ok = std::fflush(out) == 0 && ok;
        if (!ok && error.isEmpty())
            error = QStringLiteral("Cannot write the CSV to standard output");
    }
    if (!ok) {
        print(err, error + QStringLiteral("\n"));
        return 1;
    }
    return 0;
}

} // namespace kelvora::app
