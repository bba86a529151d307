#pragma once
// The two systems every locale-dependent test runs on: "." and "," as decimal separator.
#include <QLocale>

namespace kelvora::alarms::test {
inline const QLocale english(QLocale::English, QLocale::UnitedStates);
inline const QLocale german(QLocale::German, QLocale::Germany);
} // namespace kelvora::alarms::test
