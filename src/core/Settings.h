#pragma once
#include "core/SettingsKeys.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <shared_mutex>
#include <vector>

namespace kelvora::core {

// One identifier per persisted value, named after the control or value that shows it.
enum class Key {
#define KELVORA_KEY_ENUM(id, ...) id,
    KELVORA_SETTINGS(KELVORA_KEY_ENUM)
#undef KELVORA_KEY_ENUM
        Count
};

enum class StoredType { Text, Scrambled, Bool, Int, Number, Fixed, Time, Choice };

struct KeyInfo {
    Key key;
    const char *name; // identifier, e.g. "edHigh"
    StoredType type;
    const char *section;
    const char *iniKey;
    const char *defaultText; // UTF-8
    const char *initialText; // UTF-8
};

const KeyInfo &keyInfo(Key key);
const std::vector<KeyInfo> &allKeys(); // in read order

// Values the defaults depend on at load time; the start sequence fills them in.
struct SettingsEnvironment {
    QString programFolder;
    QString dataFolder;
    QString localIPv4;
    QTime now; // time of day of the start (TrimTime's default)
    QString defaultSerialPort = QStringLiteral("COM1");
};

/// Holds every persisted value while the program runs and emits one change signal per value.
/// Owned by the application object; every subsystem reads and writes its values here.
class Settings : public QObject {
    Q_OBJECT
public:
    explicit Settings(QObject *parent = nullptr);

    // Reads are safe from any thread (the reading path runs on HTTP threads); writes and the
    // change signals belong to the GUI thread.
    QVariant value(Key key) const {
        std::shared_lock lock(m_mutex);
        return m_values[index(key)];
    }
    QString text(Key key) const { return value(key).toString(); }
    bool flag(Key key) const { return value(key).toBool(); }
    int integer(Key key) const { return value(key).toInt(); }
    double number(Key key) const { return value(key).toDouble(); }
    QTime time(Key key) const { return value(key).toTime(); }

    // Sets a value; emits changed(key) when the value differs from the current one. Selecting
    // one of the retention choices clears the other two, as radio buttons do; checking or
    // unchecking "Use SSL connection" sets the mail port to "465" or "25".
    void set(Key key, const QVariant &value);

    // Calls `handler` after every change of `key`, in the context of `receiver`.
    template <typename F>
    QMetaObject::Connection onChange(Key key, const QObject *receiver, F handler) {
        return connect(this, &Settings::changed, receiver, [key, handler](Key changedKey) {
            if (changedKey == key)
                handler();
        });
    }

    // Typed accessors named after the control, e.g. settings.edHigh().
#define KELVORA_KEY_GETTER(id, cxxType, ...)                                                       \
    cxxType id() const {                                                                           \
        return value(Key::id).value<cxxType>();                                                    \
    }
    KELVORA_SETTINGS(KELVORA_KEY_GETTER)
#undef KELVORA_KEY_GETTER

    // Retention choice helpers (derived radio buttons).
    bool rbWeek() const {
        return !rbMonth();
    }
    bool rbBetween() const {
        return !rbAlways();
    }
    bool rbAbsolute() const {
        return !rbPercent();
    }

    // Loads the Settings file at `path` (a missing file gives every default) and applies every
    // value in read order, so change handlers run. Texts are read as UTF-8 when valid, else as
    // Latin-1. A damaged file is read line by line and copied aside first; a value that does
    // not parse gives its default and one outside its control's range is clamped (see
    // loadReport). Runs only once per Settings object; returns false when it has already run.
    bool load(const QString &path, const SettingsEnvironment &env, const QLocale &locale);
    bool loaded() const {
        return m_loaded;
    }
    QString path() const {
        return m_path;
    }
    // What the load had to tell the user, empty when all was well: a file that could not be
    // read whole (and the copy kept of it), values that did not parse or were out of range.
    QStringList loadReport() const {
        return m_report;
    }

    // Writes every value back in write order. Keys already present keep their place; the
    // file is replaced atomically and is readable by its owner only. Returns an empty string
    // on success, else the error text ("Unable to write to <path>").
    QString save(const QLocale &locale);

    // Scrambles or unscrambles a secret: every byte is complemented; its own inverse.
    static QByteArray EnDeCrypt(const QByteArray &bytes);

Q_SIGNALS:
    void changed(kelvora::core::Key key);

private:
    static int index(Key key) {
        return static_cast<int>(key);
    }
    mutable std::shared_mutex m_mutex; // guards m_values
    void readFile(const QString &path);

    std::vector<QVariant> m_values;
    QString m_path;
    QStringList m_report;
    QString m_damagedCopy; // where a damaged file was copied before anything overwrites it
    QString m_readError;
    bool m_writable = true; // false: the file could not be read and is left untouched
    bool m_loaded = false;
    struct Ini;
    std::shared_ptr<Ini> m_ini;
};

// The ComPort1 value lists and the value an unknown stored value falls back to.
struct ChoiceList {
    QStringList values;
    QString fallback;
};
const ChoiceList &choiceList(Key key);

} // namespace kelvora::core
