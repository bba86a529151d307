#pragma once
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace kelvora::alarms {

// Runs `action` on the thread of `owner`: at once when already there, else queued. Timers
// and sound effects may only be touched from the thread that owns them.
template <typename F> void onOwnerThread(QObject *owner, F action) {
    if (QThread::currentThread() == owner->thread())
        action();
    else
        QMetaObject::invokeMethod(owner, std::move(action), Qt::QueuedConnection);
}

} // namespace kelvora::alarms
