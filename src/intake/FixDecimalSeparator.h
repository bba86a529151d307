#pragma once
#include <QLocale>
#include <QString>

namespace kelvora::intake {

// Makes a number sent by the Sender readable with the locale's decimal separator: on a "."
// system the first "," becomes ".", on a "," system the first "." becomes ",". Only the first
// occurrence changes; with any other separator the text comes back unchanged.
QString FixDecimalSeparator(const QString &text, const QLocale &locale);

} // namespace kelvora::intake
