/*
 * Builds the program's command-line parser and turns an argument list into one of four actions.
 * The constructor registers help, version, the option table and the convert options. parse() must
 * run before headless(), portableFolder() or errorText() give meaningful answers, because all of
 * them read the parser's state.
 */
#include "app/CommandLine.h"

#include "app/ConvertCommand.h"

#include <QCoreApplication>

namespace kelvora::app {

namespace {

// The options, one row each.
const char *const kHeadless = "headless";
const char *const kPortable = "portable";

// Each row gives an option name, its help text and, for --portable only, a value name; the value
// name makes the option take an argument, while --headless takes none.
QList<QCommandLineOption> optionTable() {
    return {
        {QStringList{QString::fromLatin1(kHeadless)},
         QStringLiteral("Run without a window, even when a display exists (server, recording, "
                        "alarms and published pages work as usual).")},
        {QStringList{QString::fromLatin1(kPortable)},
         QStringLiteral("Keep the settings file, Data and Web in <folder> (created when missing) "
                        "instead of next to the program or in the per-user folders. The "
                        "environment variable KELVORA_HOME does the same."),
         QStringLiteral("folder")},
    };
}

} // namespace

CommandLine::CommandLine() {
    m_parser.setApplicationDescription(
        QStringLiteral("Kelvora: data logger for the ESP8266 WiFi temperature sensor.\n\n"
                       "Settings and data live next to the program when its folder is writable "
                       "(portable), else in $XDG_CONFIG_HOME/kelvora/kelvora.ini and "
                       "$XDG_DATA_HOME/kelvora/."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions(optionTable());
    ConvertCommand::addOptions(m_parser); // listed by --help; run before the window starts
}

CommandLine::Action CommandLine::parse(const QStringList &arguments) {
    if (!m_parser.parse(arguments))
        return Action::Fail;
    // Help is tested before version and before stray arguments, so either help spelling wins over
    // both.
    if (m_parser.isSet(QStringLiteral("help")) || m_parser.isSet(QStringLiteral("help-all")))
        return Action::ShowHelp;
    if (m_parser.isSet(QStringLiteral("version")))
        return Action::ShowVersion;
    // Because this comes after the help and version checks, `kelvora --help foo` still shows help,
    // while `kelvora foo` fails.
    if (!m_parser.positionalArguments().isEmpty())
        return Action::Fail;
    // `--portable=` parses but leaves an empty value, which becomes Fail here.
    if (m_parser.isSet(QString::fromLatin1(kPortable)) && portableFolder().isEmpty())
        return Action::Fail;
    return Action::Run;
}

bool CommandLine::headless() const {
    return m_parser.isSet(QString::fromLatin1(kHeadless));
}

QString CommandLine::portableFolder() const {
    return m_parser.value(QString::fromLatin1(kPortable));
}

QString CommandLine::errorText() const {
    if (!m_parser.errorText().isEmpty())
        return m_parser.errorText();
    if (!m_parser.positionalArguments().isEmpty())
        return QStringLiteral("Unexpected argument '%1'.")
            .arg(m_parser.positionalArguments().constFirst());
    // Reached only when the parser reported nothing and no positional argument exists, which after
    // a Fail from parse() leaves only the empty --portable folder.
    return QStringLiteral("The option --portable needs a folder.");
}

QString CommandLine::helpText() const {
    return m_parser.helpText();
}

QString CommandLine::versionText() {
    // KELVORA_VERSION must expand to a string literal, since QStringLiteral accepts only a
    // literal.
    return QStringLiteral("Kelvora %1").arg(QStringLiteral(KELVORA_VERSION));
}

} // namespace kelvora::app
