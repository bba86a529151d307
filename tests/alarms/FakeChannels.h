/*
 * Test doubles for the mail, push and siren channels. Each one records what it was asked to do
 * under its own mutex, so a test can read the record from another thread. Public atomic flags let
 * a test make mail report failure or make push throw. RecordingMail sends PostEmail through its
 * own sendMail and updates the latches only when that returns true, so a failed mail leaves no
 * latch set.
 */
#pragma once
// Alert channels that record their calls, for driving the alarm engine without a network.
#include "alarms/AlarmLatches.h"
#include "alarms/AlertChannels.h"

#include <QStringList>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelvora::alarms::test {

class RecordingMail : public MailSender {
public:
    explicit RecordingMail(AlarmLatches &latches) : m_latches(latches) {}
    void PostEmail(const QString &text) override {
        if (sendMail(text))
            m_latches.mailSent(text);
    }
    bool sendMail(const QString &text) override {
        std::lock_guard lock(m_mutex);
        m_sent << text;
        return succeed;
    }
    QStringList sent() const {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    std::atomic<bool> succeed{true};

private:
    AlarmLatches &m_latches;
    mutable std::mutex m_mutex;
    QStringList m_sent;
};

class RecordingPush : public PushSender {
public:
    void SendNotification(const QString &message, const QString &icon) override {
        std::lock_guard lock(m_mutex);
        // The call is stored before the failure is thrown, so sent() still lists every attempt,
        // including the ones that failed.
        m_sent.emplace_back(message, icon);
        if (fail)
            throw std::runtime_error("Connection refused");
    }
    std::vector<std::pair<QString, QString>> sent() const {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    std::atomic<bool> fail{false};

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<QString, QString>> m_sent;
};

class CountingSiren : public Siren {
public:
    void play() override { ++plays; }
    void stop() override { ++stops; }
    std::atomic<int> plays{0};
    std::atomic<int> stops{0};
};

} // namespace kelvora::alarms::test
