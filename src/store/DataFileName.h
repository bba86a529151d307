#pragma once
#include <QDate>
#include <QString>

namespace kelvora::core {
class Settings;
}

namespace kelvora::store {

/// The checked retention choice; Unset only through a hand-edited Settings file.
enum class RetentionMode { Retain, NewFile, DontTrim, Unset };

RetentionMode retentionMode(const core::Settings &settings);

/// Week of the month: weeks run Monday to Sunday and belong to the month holding their Thursday.
int weekOfMonth(const QDate &date);

/// The data file's name: "data.txt" for one file, "2024-07-data.txt" per month,
/// "2024-06-05-data.txt" per week. Unset is named like the new-file mode; callers decide whether
/// to use it.
QString dataFileName(RetentionMode mode, bool monthly, const QDate &today);

/// BackupFolder, a separator and the name. A folder ending in a separator keeps it (doubled).
QString dataFilePath(RetentionMode mode, bool monthly, const QString &folder, const QDate &today);

/// The path from the Settings: edDataFile, the retention choice and rbMonth.
QString dataFilePath(const core::Settings &settings, const QDate &today);

} // namespace kelvora::store
