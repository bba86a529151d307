#include "alarms/AlarmSubsystem.h"

namespace kelvora::alarms {

AlarmSubsystem::AlarmSubsystem(core::Settings &settings, core::SharedState &shared,
                               const core::Clock &clock, const QLocale &locale)
    : mailer(settings, latches, clock, locale), push(settings, clock, locale), siren(settings),
      engine(settings, shared, latches, {mailer, push, siren}, clock, locale) {}

AlarmSubsystem::~AlarmSubsystem() {
    // Sends still running use the mailer and the notifier: let them end first.
    engine.waitForWatchdogSends();
    mailer.waitForAsyncSends();
    push.waitForAsyncSends();
}

} // namespace kelvora::alarms
