#pragma once
#include "alarms/AlarmEngine.h"
#include "alarms/AlarmLatches.h"
#include "alarms/Mailer.h"
#include "alarms/PushNotifier.h"
#include "alarms/SirenPlayer.h"

#include <QLocale>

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

    AlarmLatches latches;
    Mailer mailer;
    PushNotifier push;
    SirenPlayer siren;
    AlarmEngine engine;
};

} // namespace kelvora::alarms
