#pragma once
#include <QObject>
#include <QString>

#include <mutex>

namespace kelvora::core {
class Settings;
}

namespace kelvora::intake {

/// The settings that the request handler reads, copied for the HTTP threads. Settings lives on
/// the GUI thread and is not safe to read from another one, so this object follows its change
/// signal there and hands each request a consistent copy.
class IntakeSettings : public QObject {
    Q_OBJECT
public:
    struct Snapshot {
        QString edESPid;
        QString resolutionText; // the text of cbRes: "9", "10", "11" or "12"
        int spSample = 5;
        int spTimeout = 5;
        bool cbServerLogin = false;
        QString edServerUser;
        QString edServerPass;
        double RangeMin = -50.0;
        double RangeMax = 50.0;
    };

    explicit IntakeSettings(const core::Settings &settings, QObject *parent = nullptr);

    Snapshot snapshot() const;
    // The resolution text of a cbRes list position (0..3 give "9".."12").
    static QString resolutionText(int index);

private:
    void refresh();

    const core::Settings &m_settings;
    mutable std::mutex m_mutex;
    Snapshot m_snapshot;
};

} // namespace kelvora::intake
