#pragma once
#include "alarms/AlarmEngine.h"
#include "alarms/AlarmLatches.h"
#include "alarms/Mailer.h"
#include "alarms/PushNotifier.h"
#include "alarms/SirenPlayer.h"

#include <QLocale>

#include <chrono>

namespace kelvora::core {
class Clock;
class Settings;
struct SharedState;
} // namespace kelvora::core

namespace kelvora::alarms {

/// The alarms and alerts subsystem in one piece: latches, mailer, push notifier, siren and
/// the engine that uses them. Construct on the GUI thread after the Settings are loaded;
/// the engine is the reading path's AlarmEvaluator and SignalWatch.
class AlarmSubsystem {
public:
    AlarmSubsystem(core::Settings &settings, core::SharedState &shared, const core::Clock &clock,
                   const QLocale &locale);
    ~AlarmSubsystem();

    // Close sequence: queued e-mails and pushes get `grace` to go out; whatever still runs
    // then is cut short, so closing never waits for a silent mail host or push server.
    void close(std::chrono::milliseconds grace = defaultCloseGrace);
    // Long enough for a mail or push on a working network, short enough that a SIGTERM
    // still ends the program within a few seconds.
    static constexpr std::chrono::milliseconds defaultCloseGrace{3000};

    AlarmLatches latches;
    Mailer mailer;
    PushNotifier push;
    SirenPlayer siren;
    AlarmEngine engine;
};

} // namespace kelvora::alarms
