/*
 * Keeps every setting as a QVariant in a vector indexed by Key. The vector is built from the same
 * KELVORA_SETTINGS list that defines the enum, so table()[i] describes Key(i). load reads the INI
 * file once through SimpleIni after dropping lines the parser cannot take, converts each stored
 * string by its StoredType with defaults that depend on the environment, and applies it through
 * set so change signals fire. save writes the values back into the same parsed INI object in
 * writeOrder and replaces the file atomically, so keys it does not write keep what the file held.
 */
#include "core/Settings.h"

#include "core/AtomicFile.h"
#include "core/LocaleFormat.h"

#include <SimpleIni.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>

namespace kelvora::core {

// Holds the parsed INI from load to save, so save updates the loaded document in place; the header
// only declares it.
struct Settings::Ini {
    CSimpleIniA ini{false, false, false}; // 8-bit, no multi-keys, no multi-line values
};

namespace {

// Built once on first use from the KELVORA_SETTINGS list. Because Key comes from the same list in
// the same order, entry i describes Key(i), which keyInfo relies on.
const std::vector<KeyInfo> &table() {
    static const std::vector<KeyInfo> keys = {
#define KELVORA_KEY_INFO(id, cxxType, stored, section, key, def, initial)                          \
    KeyInfo{Key::id, #id, StoredType::stored, section, key, def, initial},
        KELVORA_SETTINGS(KELVORA_KEY_INFO)
#undef KELVORA_KEY_INFO
    };
    return keys;
}

// Keys of each section in the order in which they are written.
const std::vector<std::vector<Key>> &writeOrder() {
    using K = Key;
    // save sets only the keys listed here, section by section in this order; a key the loaded file
    // already held keeps its position.
    static const std::vector<std::vector<Key>> order = {
        {K::ComPort, K::ComBaudRate, K::ComCustomBaudRate, K::ComStopBits, K::ComDataBits,
         K::ComParity, K::ComFlowControl},
        {K::edSSID, K::edRouterPassword, K::edESPid, K::spSample, K::cbShow, K::spTimeout,
         K::LocalIPLocked, K::edComputerIP},
        {K::cbAuto, K::edServerPort, K::cbServerLogin, K::edServerUser, K::edServerPass,
         K::cbServerShow},
        {K::edTitle, K::edLeftAxis, K::edRightAxis, K::edDataFile, K::edChartName, K::spChartDays,
         K::LeftMax, K::LeftMin, K::RightMax, K::RightMin, K::RangeMax, K::RangeMin, K::cbHighChart,
         K::spHighChartDays, K::edHighChartName, K::ChartTab, K::cbRes, K::cbVGrid,
         K::cbTickInterval},
        {K::TrimBackupPath, K::cbMinimize, K::CsvDateFormat, K::cbStartMinimized, K::TrimTime,
         K::spTrimDays, K::cbSampleWeb, K::rbSaveData, K::rbDontTrim, K::rbNewData, K::rbMonth},
        {K::AlarmTimeOn, K::AlarmTimeOff, K::cbHigh, K::edHigh, K::cbLow, K::edLow, K::cbBattLow,
         K::edBattVolts, K::BattDiff, K::cbLostSignal, K::cbSoundAlarm, K::cbSendMail, K::rbAlways,
         K::spLostSamples, K::edHysteresis, K::rbPercent},
        {K::edMailServer, K::edMailPort, K::edMailUsername, K::edMailPassword, K::edMailTo,
         K::edMailFrom, K::edMailSubject, K::cbUseSSL, K::cbShowMailPass, K::cbLogin},
        {K::cbNotification, K::PushUrl, K::edUserKey, K::edDeviceID, K::cbShowNotekey, K::NotePass,
         K::PushRemaining, K::TestIcon, K::LowTempIcon, K::HighTempIcon, K::LowBattIcon,
         K::NoSignalIcon},
    };
    return order;
}

// Integers as stored: decimal, or hexadecimal after "0x" or "$"; an optional minus sign.
std::optional<qlonglong> parseInteger(QString text) {
    // The sign comes first, then the prefix: "-0x1F" gives -31 and "$ff" gives 255, while "--5"
    // and "" are rejected. A value beyond the qlonglong range makes toLongLong fail and gives
    // nullopt.
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1Char('+'))) {
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        text.remove(0, 2);
        base = 16;
    } else if (text.startsWith(QLatin1Char('$'))) {
        text.remove(0, 1);
        base = 16;
    }
    // A second sign after the prefix is refused here, so "0x-5" and "+-3" are rejected instead of
    // reaching toLongLong.
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -v : v;
}

// Gives the value a key holds before load. Bool is true only for "1", Int and Number texts that do
// not parse give 0, Time starts as a null QTime, and other types keep the text. This also fixes
// the QVariant type that set later converts to.
QVariant initialValue(const KeyInfo &info) {
    const QString text = QString::fromUtf8(info.initialText);
    switch (info.type) {
    case StoredType::Bool:
        return text == QLatin1String("1");
    case StoredType::Int:
        return text.toInt();
    case StoredType::Number:
    case StoredType::Fixed:
        return text.toDouble();
    case StoredType::Time:
        return QTime();
    default:
        return text;
    }
}

// Only ASCII blanks are dropped around a value: scrambled secrets hold bytes such as 0x85 and
// 0xA0 that a Unicode trim would count as white space and cut off.
QByteArray trimBlanks(QByteArray bytes) {
    // Trims spaces and tabs at both ends only, e.g. " \tpass \t" gives "pass"; inner blanks stay.
    qsizetype start = 0, end = bytes.size();
    while (start < end && (bytes[start] == ' ' || bytes[start] == '\t'))
        ++start;
    while (end > start && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t'))
        --end;
    return bytes.mid(start, end - start);
}

// UTF-8 when the bytes are valid UTF-8, else Latin-1 (files of older versions, e.g. the 0xB0
// degree sign).
QString decodeText(const QByteArray &bytes) {
    // Stateless, so hasError reflects only this call; a value with any invalid UTF-8 sequence is
    // decoded whole as Latin-1, byte for byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The range of the control that shows an integer; a stored value outside it is clamped.
std::optional<std::pair<int, int>> controlRange(Key key) {
    // load applies these ranges to Int keys only; e.g. a stored spTimeout of 600 becomes 300 and
    // is reported.
    switch (key) {
    case Key::spSample:
        return std::pair{5, 60};
    case Key::spTimeout:
        return std::pair{5, 300};
    case Key::spChartDays:
        return std::pair{1, 7};
    case Key::spTrimDays:
        return std::pair{1, 1825};
    case Key::spLostSamples:
        return std::pair{1, 10};
    case Key::spHighChartDays:
        return std::pair{1, 60};
    case Key::cbRes:
        return std::pair{0, 3};
    default:
        return std::nullopt;
    }
}

// The texts that are read as numbers at each use.
bool isNumberText(Key key) {
    // These Text keys are checked with parseSettingNumber at load and reformatted with
    // inLocaleFormat; other texts are kept as stored.
    return key == Key::edHigh || key == Key::edLow || key == Key::edBattVolts ||
           key == Key::edHysteresis;
}

// A line of an INI file as the parser understands it: blank, comment, [section] or key=value.
bool isIniLine(const QByteArray &line) {
    // Any control byte except tab, or DEL, rejects the whole line. Bytes 0x80 and above pass, so
    // Latin-1 and UTF-8 text survive.
    for (const char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return false;
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
        return true;
    // A section header must close on the same line: "[Mail" is dropped.
    if (t.startsWith('['))
        return t.endsWith(']');
    // A key needs at least one character before '=': "=5" and " =5" are dropped, while "a=" is
    // kept with an empty value.
    return t.indexOf('=') > 0;
}

// A UTF-16 file (a byte-order mark, or a NUL in every other byte) is text written by an editor:
// its characters can still be read.
std::optional<QByteArray> fromUtf16(const QByteArray &bytes) {
    // The NUL test looks at bytes 1 and 3 and needs byte 0 to be non-NUL, so text such as "[\0M\0"
    // without a byte-order mark is read as little-endian UTF-16.
    QStringDecoder::Encoding encoding;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringDecoder::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringDecoder::Utf16BE;
    else if (bytes.size() >= 4 && bytes[1] == '\0' && bytes[3] == '\0' && bytes[0] != '\0')
        encoding = QStringDecoder::Utf16LE;
    else
        return std::nullopt;
    QStringDecoder decoder(encoding);
    // Re-encoded as UTF-8 so the line filter and SimpleIni see 8-bit text; readFile counts this as
    // damage, so a copy of the UTF-16 original is kept.
    return QString(decoder.decode(bytes)).toUtf8();
}

// These three keys act as one radio group in set.
bool isRetentionChoice(Key key) {
    return key == Key::rbSaveData || key == Key::rbDontTrim || key == Key::rbNewData;
}

} // namespace

const std::vector<KeyInfo> &allKeys() {
    return table();
}

const KeyInfo &keyInfo(Key key) {
    // Indexes by the enum's ordinal, which is valid for every Key below Count because table()
    // lists keys in enum order.
    return table()[static_cast<size_t>(key)];
}

const ChoiceList &choiceList(Key key) {
    // These static lists live for the whole run, so the returned reference stays valid. Each
    // fallback is what load stores for a value that matches none of the list.
    static const ChoiceList baud{{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600",
                                  "14400", "19200", "38400", "56000", "57600", "115200", "128000",
                                  "256000"},
                                 "9600"};
    static const ChoiceList stop{{"1", "1.5", "2"}, "1"};
    static const ChoiceList data{{"5", "6", "7", "8"}, "8"};
    static const ChoiceList parity{{"None", "Odd", "Even", "Mark", "Space"}, "None"};
    static const ChoiceList flow{{"Hardware", "Software", "None", "Custom"}, "Custom"};
    // Keys that are not choices get an empty list and an empty fallback.
    static const ChoiceList none;
    switch (key) {
    case Key::ComBaudRate:
        return baud;
    case Key::ComStopBits:
        return stop;
    case Key::ComDataBits:
        return data;
    case Key::ComParity:
        return parity;
    case Key::ComFlowControl:
        return flow;
    default:
        return none;
    }
}

Settings::Settings(QObject *parent) : QObject(parent) {
    // One slot per key in enum order, so index(key) addresses m_values directly. Each slot starts
    // with the key's initial value and type before load runs.
    m_values.reserve(table().size());
    for (const KeyInfo &info : table())
        m_values.push_back(initialValue(info));
}

void Settings::set(Key key, const QVariant &value) {
    // Conversion and comparison happen under the unique lock. The lock is released before the
    // recursive calls and the signal, because set takes it again and handlers may call value.
    QVariant typed = value;
    {
        std::unique_lock lock(m_mutex);
        QVariant &slot = m_values[index(key)];
        // The slot's type wins: a QString "42" given for an Int key is stored as int 42, so the
        // equality test below compares like with like.
        if (typed.metaType() != slot.metaType() && slot.isValid())
            typed.convert(slot.metaType());
        // An unchanged value returns without a signal. This also ends the recursion below:
        // clearing a retention choice that is already false does nothing.
        if (slot == typed && slot.isValid())
            return;
        slot = typed;
    }
    // Only a true value clears the others; setting one to false leaves the rest as they are, so
    // all three can be false.
    if (isRetentionChoice(key) && typed.toBool()) {
        for (Key other : {Key::rbSaveData, Key::rbDontTrim, Key::rbNewData})
            if (other != key)
                set(other, false);
    }
    // Sent after the other retention choices have been cleared and their own signals sent.
    Q_EMIT changed(key);
    // "Use SSL connection" switches the mail port between the implicit-TLS and the plain port.
    if (key == Key::cbUseSSL)
        set(Key::edMailPort, typed.toBool() ? QStringLiteral("465") : QStringLiteral("25"));
}

QByteArray Settings::EnDeCrypt(const QByteArray &bytes) {
    // Each byte b becomes 255 - b, so 'A' (65) becomes 190 and turns back into 65. Applying it
    // twice gives the input, so the same call scrambles at save and unscrambles at load.
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char>(255 - static_cast<unsigned char>(bytes[i]));
    return out;
}

bool Settings::load(const QString &path, const SettingsEnvironment &env, const QLocale &locale) {
    // A second call returns false without reading, so values changed since the first load are not
    // overwritten from the file.
    if (m_loaded)
        return false;
    m_loaded = true;
    m_path = path;
    // A fresh parser for this load; save reuses it, so keys that save never sets survive from the
    // file.
    m_ini = std::make_shared<Ini>();
    // With this, SimpleIni writes key=value without spaces around '='.
    m_ini->ini.SetSpaces(false);
    m_report.clear();
    // readFile sets m_writable, m_damagedCopy and m_readError, which the end of load and save use.
    readFile(path); // a missing file gives defaults

    for (const KeyInfo &info : table()) {
        // The nullptr default tells a missing key from an empty one: "key=" is present with an
        // empty value.
        const char *raw = m_ini->ini.GetValue(info.section, info.iniKey, nullptr);
        const bool present = raw != nullptr;
        const QByteArray storedBytes = present ? trimBlanks(QByteArray(raw)) : QByteArray();
        // Scrambled values are unscrambled after trimming, so the blanks removed are those of the
        // scrambled bytes.
        const QString stored = info.type == StoredType::Scrambled
                                   ? decodeText(EnDeCrypt(storedBytes))
                                   : decodeText(storedBytes);
        // Taken from the table, then replaced below for keys whose default depends on the machine
        // or the start time.
        QString defText = QString::fromUtf8(info.defaultText);

        switch (info.key) {
        case Key::ComPort:
            defText = env.defaultSerialPort;
            break;
        case Key::edComputerIP:
            defText = env.localIPv4;
            break;
        case Key::edDataFile:
            // With no Data folder yet, the data file defaults to the program folder.
            defText = QDir(env.dataFolder).exists() ? env.dataFolder : env.programFolder;
            break;
        case Key::TrimBackupPath:
            defText = env.dataFolder + QStringLiteral("/DataBackup.txt");
            break;
        case Key::TrimTime:
            defText = formatLongTime(env.now, locale);
            break;
        default:
            break;
        }

        // A value that does not parse gives the default and is reported once.
        auto reportBad = [&] {
            // Captures stored and defText by reference, so the report shows the default as
            // replaced above.
            m_report << QStringLiteral("%1=%2 in [%3] is not valid; the default %4 is used")
                            .arg(QString::fromLatin1(info.iniKey), stored,
                                 QString::fromLatin1(info.section), defText);
        };
        QVariant value;
        switch (info.type) {
        case StoredType::Text:
            value = present ? stored : defText;
            if (isNumberText(info.key)) {
                // Read with either decimal separator, kept in the system's form.
                if (present && !parseSettingNumber(stored, locale)) {
                    reportBad();
                    value = defText;
                }
                value = inLocaleFormat(value.toString(), locale);
            }
            break;
        case StoredType::Scrambled:
            value = present ? stored : defText;
            break;
        case StoredType::Bool:
        case StoredType::Int: {
            // Bool and Int share integer parsing: a stored Bool of "2" or "0x1" is true, while
            // "yes" is reported and falls back to the default.
            auto v = present ? parseInteger(stored) : std::nullopt;
            // A value that fits qlonglong but not int, such as 3000000000, counts as unparsable
            // instead of being clamped.
            if (v && (*v < INT_MIN || *v > INT_MAX))
                v.reset();
            if (present && !v)
                reportBad();
            // A missing or bad value takes defText.toInt(), which is 0 when the default text is
            // not an integer.
            qlonglong n = v ? *v : defText.toInt();
            // Ranges apply to Int keys only, and a default is clamped too. A stored spSample of 2
            // becomes 5 and adds a line naming the range 5..60 and the value 5.
            if (const auto range = controlRange(info.key); range && info.type == StoredType::Int) {
                const qlonglong clamped = std::clamp<qlonglong>(n, range->first, range->second);
                if (clamped != n)
                    m_report << QStringLiteral("%1=%2 in [%3] is outside %4..%5; %6 is used")
                                    .arg(QString::fromLatin1(info.iniKey), stored,
                                         QString::fromLatin1(info.section))
                                    .arg(range->first)
                                    .arg(range->second)
                                    .arg(clamped);
                n = clamped;
            }
            if (info.type == StoredType::Bool)
                value = n != 0;
            else
                value = static_cast<int>(n);
            break;
        }
        case StoredType::Number:
        case StoredType::Fixed: {
            const auto v = present ? parseSettingNumber(stored, locale) : std::nullopt;
            if (present && !v)
                reportBad();
            value = v ? *v : defText.toDouble();
            break;
        }
        case StoredType::Time: {
            // A stored time that does not parse falls back to the default.
            auto v = present ? parseTime(stored, locale) : std::nullopt;
            if (!v)
                v = parseTime(defText, locale);
            // If the default text does not parse either, midnight is used.
            value = v.value_or(QTime(0, 0));
            break;
        }
        case StoredType::Choice: {
            // An unknown stored value gives the list's fallback, not defText, and adds no report
            // line. Matching ignores case and keeps the list's spelling, so "even" becomes "Even".
            value = present ? choiceList(info.key).fallback : defText;
            if (present)
                for (const QString &c : choiceList(info.key).values)
                    if (c.compare(stored, Qt::CaseInsensitive) == 0)
                        value = c;
            break;
        }
        }
        // While the local address is locked, the computer's own address is shown instead.
        if (info.key == Key::edComputerIP && flag(Key::LocalIPLocked))
            value = env.localIPv4;
        set(info.key, value);
    }
    // readFile sets at most one of the two; its message goes first, before the lines about single
    // values.
    if (!m_damagedCopy.isEmpty() || !m_readError.isEmpty())
        m_report.prepend(
            m_readError.isEmpty()
                ? QStringLiteral("The settings file %1 could not be read whole; a copy "
                                 "was kept as %2. The values that could be read "
                                 "are used, the rest are defaults.")
                      .arg(path, m_damagedCopy)
                : m_readError);
    return true;
}

void Settings::readFile(const QString &path) {
    // Reset first, so a file that reads cleanly leaves no message and stays writable.
    m_damagedCopy.clear();
    m_readError.clear();
    m_writable = true;
    const QFileInfo info(path);
    // A missing file is no error: defaults apply and save creates the file.
    if (!info.exists())
        return;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        // Defaults for this run, and the file is left as it is at the close.
        m_writable = false;
        m_readError =
            QStringLiteral("The settings file %1 cannot be read (%2); defaults are used "
                           "and the file is left untouched.")
                .arg(path, info.isDir() ? QStringLiteral("it is a folder") : file.errorString());
        return;
    }
    QByteArray bytes = file.readAll();
    bool damaged = false;
    // UTF-16 text is converted first, so the line filter below works on 8-bit lines.
    if (auto text = fromUtf16(bytes)) {
        bytes = *text;
        damaged = true;
    }
    // Every line that an INI parser can take is kept; NUL bytes, binary junk and broken
    // lines are left out instead of ending the read there.
    QByteArray clean;
    clean.reserve(bytes.size());
    // Dropping a trailing '\r' accepts both Unix and Windows line ends; the rebuilt text always
    // uses '\n'.
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (!isIniLine(l)) {
            damaged = true;
            continue;
        }
        clean += l;
        clean += '\n';
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) // a UTF-8 byte-order mark is no damage
        clean.remove(0, 3);
    // SimpleIni parses the filtered text, so values on lines both before and after a broken one
    // are read.
    m_ini->ini.LoadData(clean.constData(), static_cast<size_t>(clean.size()));
    if (damaged) {
        // The close rewrites the file: keep what was there first.
        const QString copy =
            path + QStringLiteral(".damaged-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // The copy sits next to the file with the local date and time, to the second, appended. If
        // the copy fails, the file is marked unwritable so the damaged original is not replaced.
        if (QFile::copy(path, copy)) {
            m_damagedCopy = copy;
        } else {
            m_writable = false;
            m_readError = QStringLiteral("The settings file %1 could not be read whole and no "
                                         "copy of it could be kept; the values that could be "
                                         "read are used and the file is left untouched.")
                              .arg(path);
        }
    }
}

QString Settings::save(const QLocale &locale) {
    // Built before the checks, so every failure below returns the same text.
    const QString failure = QStringLiteral("Unable to write to %1").arg(m_path);
    if (!m_writable)
        return {}; // the file could not be read: it is left as it is
    if (!m_ini)
        m_ini = std::make_shared<Ini>();
    CSimpleIniA &ini = m_ini->ini;
    ini.SetSpaces(false);

    for (const auto &section : writeOrder()) {
        for (Key key : section) {
            const KeyInfo &info = keyInfo(key);
            // The custom rate is set only while the rate choice is Custom; otherwise the key is
            // not touched and any value from the loaded file stays.
            if (key == Key::ComCustomBaudRate && text(Key::ComBaudRate) != QLatin1String("Custom"))
                continue;
            QByteArray bytes;
            switch (info.type) {
            case StoredType::Text:
            case StoredType::Choice:
                // PushUrl is always written with its default text, whatever the current value.
                bytes = (key == Key::PushUrl ? QString::fromUtf8(info.defaultText) : text(key))
                            .toUtf8();
                break;
            case StoredType::Scrambled:
                bytes = EnDeCrypt(text(key).toUtf8());
                break;
            case StoredType::Bool:
                bytes = flag(key) ? "1" : "0";
                break;
            case StoredType::Int:
                bytes = QByteArray::number(integer(key));
                break;
            case StoredType::Number:
                // Numbers and times are written in the given locale's format, which load reads
                // back with parseSettingNumber and parseTime.
                bytes = formatNumber(number(key), locale).toLatin1();
                break;
            case StoredType::Fixed:
                bytes = formatFixed(number(key), locale).toLatin1();
                break;
            case StoredType::Time:
                bytes = formatLongTime(time(key), locale).toLatin1();
                break;
            }
            // A negative SimpleIni result stops the save at once; keys set before it change only
            // the in-memory INI, and the file is not touched.
            if (ini.SetValue(info.section, info.iniKey, bytes.constData()) < 0)
                return failure;
        }
    }

    std::string contents;
    if (ini.Save(contents) < 0)
        return failure;
    // The file on disk is replaced only after the whole text has been built.
    if (!writeFileAtomically(m_path, QByteArray::fromStdString(contents), nullptr, true))
        return failure;
    return {};
}

} // namespace kelvora::core
