#pragma once
#include <QString>

#include <atomic>
#include <mutex>

namespace kelvora::core {

/// The last reading received from the Sender.
struct LatestReading {
    QString LeftText;
    QString RightText;
    float LeftValue = 0.0f;
    float RightValue = 0.0f;
    QString RssiText = QStringLiteral("?");
    QString TimeText;
};

/// State shared by the reading path (HTTP threads) and the GUI thread. Owned by the
/// application object; `reading` and `NoDataText` are guarded by ReadingLock.
struct SharedState {
    std::mutex ReadingLock;
    LatestReading reading;
    QString NoDataText;
    std::atomic<int> ServerBusy{0}; // handlers in flight; the chart image waits for zero
    std::atomic<bool> UpdatePending{false};
};

} // namespace kelvora::core
