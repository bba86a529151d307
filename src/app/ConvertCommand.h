#pragma once
#include "core/Paths.h"

#include <QLocale>
#include <QStringList>

#include <cstdio>

class QCommandLineParser;

namespace kelvora::app {

/// `kelvora --convert DATAFILE [-o OUT.csv] [--date-format PATTERN]`: the CSV conversion of the
/// window for scripts and machines without a display. The date format and the axis titles come
/// from the Settings file next to the executable unless given; the delimiter and the decimal
/// separator follow the system, as in the window. Without -o the CSV goes to standard output.
class ConvertCommand {
public:
    // Whether the arguments ask for the conversion (no window is needed then).
    static bool wanted(const QStringList &arguments);
    static void addOptions(QCommandLineParser &parser);

    // Parses `arguments` (the program name first) and runs; returns the exit status: 0 done,
    // 1 a file could not be read or written, 2 a usage error. Messages go to `err`.
    static int run(const QStringList &arguments, const core::Paths &paths, const QLocale &locale,
                   std::FILE *out, std::FILE *err);
};

} // namespace kelvora::app
