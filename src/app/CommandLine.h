#pragma once
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace kelvora::app {

/// The program's command line. Every option is listed once, in CommandLine.cpp's option table;
/// a new option is one row there and one accessor here.
class CommandLine {
public:
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    CommandLine();

    // Parses `arguments` (the program name first). Parsing needs no application object, so
    // it runs before the window system is chosen.
    Action parse(const QStringList &arguments);

    bool headless() const;
    QString portableFolder() const; // empty unless --portable DIR was given

    QString errorText() const;    // after Action::Fail
    QString helpText() const;     // usage and every option
    static QString versionText(); // "Kelvora 1.2"

private:
    QCommandLineParser m_parser;
};

} // namespace kelvora::app
