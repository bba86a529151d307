/*
 * Keeps a mutex-guarded copy of the handler's settings: refresh() rebuilds it from Settings on
 * each change signal, and snapshot() returns a copy under the same lock.
 */
#include "intake/IntakeSettings.h"

#include "core/Settings.h"

namespace kelvora::intake {

IntakeSettings::IntakeSettings(const core::Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings) {
    // Filled at construction, so a snapshot taken before the first change signal already holds the
    // current values.
    refresh();
    connect(&settings, &core::Settings::changed, this, &IntakeSettings::refresh);
}

QString IntakeSettings::resolutionText(int index) {
    static const QString texts[] = {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                                    QStringLiteral("12")};
    // A position outside 0..3 gives an empty text.
    return index >= 0 && index < 4 ? texts[index] : QString();
}

IntakeSettings::Snapshot IntakeSettings::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

void IntakeSettings::refresh() {
    Snapshot s;
    s.edESPid = m_settings.edESPid();
    s.resolutionText = resolutionText(m_settings.cbRes());
    s.spSample = m_settings.spSample();
    s.spTimeout = m_settings.spTimeout();
    s.cbServerLogin = m_settings.cbServerLogin();
    s.edServerUser = m_settings.edServerUser();
    s.edServerPass = m_settings.edServerPass();
    s.RangeMin = m_settings.RangeMin();
    s.RangeMax = m_settings.RangeMax();
    // The new copy is built before locking, so readers wait only for the swap.
    std::lock_guard lock(m_mutex);
    m_snapshot = std::move(s);
}

} // namespace kelvora::intake
