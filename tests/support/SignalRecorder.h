#pragma once
// Records a signal emitted on other threads. QSignalSpy appends in the emitting thread while
// the test reads its list on its own thread, with nothing between them: a data race. This
// records in the emitting thread too, but under a lock, and hands out copies.
#include <QList>
#include <QObject>
#include <QVariant>

#include <mutex>
#include <type_traits>

class SignalRecorder {
public:
    template <typename Sender, typename... Args>
    SignalRecorder(const Sender *sender, void (Sender::*signal)(Args...)) {
        m_connection = QObject::connect(
            sender, signal, sender,
            [this](Args... args) {
                QVariantList call{QVariant::fromValue(std::decay_t<Args>(args))...};
                std::lock_guard lock(m_mutex);
                m_calls.append(std::move(call));
            },
            Qt::DirectConnection);
    }
    ~SignalRecorder() { QObject::disconnect(m_connection); }
    SignalRecorder(const SignalRecorder &) = delete;
    SignalRecorder &operator=(const SignalRecorder &) = delete;

    QList<QVariantList> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    qsizetype size() const {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }
    bool isEmpty() const { return size() == 0; }

private:
    mutable std::mutex m_mutex;
    QList<QVariantList> m_calls;
    QMetaObject::Connection m_connection;
};
