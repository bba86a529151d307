#include "alarms/AlarmSubsystem.h"

namespace kelvora::alarms {

AlarmSubsystem::AlarmSubsystem(core::Settings &settings, core::SharedState &shared,
                               const core::Clock &clock, const QLocale &locale)
    : mailer(settings, latches, clock, locale), push(settings, clock, locale), siren(settings),
      engine(settings, shared, latches, {mailer, push, siren}, clock, locale) {}

AlarmSubsystem::~AlarmSubsystem() {
    // Sends still running use the mailer and the notifier: let them end first.
    close();
}

void AlarmSubsystem::close(std::chrono::milliseconds grace) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + grace;
    auto abort = [this] {
        mailer.abortSends();
        push.abortSends();
    };
    engine.closeAlerts(grace, abort);
    // The Test buttons' sends run on the channels' own threads: the same deadline holds.
    const auto left = [&deadline] {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return int(std::max<qint64>(0, ms.count()));
    };
    if (!mailer.waitForAsyncSends(left()) || !push.waitForAsyncSends(left()))
        abort();
    mailer.waitForAsyncSends(-1);
    push.waitForAsyncSends(-1);
}

} // namespace kelvora::alarms
