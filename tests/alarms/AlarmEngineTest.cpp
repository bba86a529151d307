// Alarm engine: the three bands with their latches, hysteresis in percent and absolute,
// 32-bit comparisons, the siren window, indicators and flashing, the watchdog.
#include "alarms/AlarmEngine.h"
#include "alarms/FakeChannels.h"
#include "alarms/TestLocales.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "support/SignalRecorder.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::alarms;
using core::Key;

namespace {

// SetPointsFollowTheSystemDecimalSeparator relies on these: English writes decimals with "." and
// German with ",".
const QLocale &kEnglish = test::english;
const QLocale &kGerman = test::german;

// An engine with recording channels; high alarm on at 20.0, absolute hysteresis 2.0.
struct EngineBench {
    // Members are destroyed in reverse order, so `engine`, declared last, is destroyed before the
    // settings, state, latches and channels it holds references to.
    core::Settings settings;
    core::SharedState shared;
    AlarmLatches latches;
    // The mail recorder takes the latches in the same way as GatedMail below, which marks a mail
    // as sent through them only after the send succeeds.
    test::RecordingMail mail{latches};
    test::RecordingPush push;
    test::CountingSiren siren;
    // A fixed clock makes the siren window repeatable; SirenWindow moves it for each case.
    core::FixedClock clock{QDateTime(QDate(2026, 5, 5), QTime(12, 0))};
    std::unique_ptr<AlarmEngine> engine;

    // With these values a high alarm clears below 20.0 - 2.0 = 18.0, and a battery alarm clears
    // above 3.15 + 0.75 = 3.90 V. The watchdog runs every 5 minutes and reports a lost signal
    // after 2 missed samples.
    EngineBench() {
        settings.set(Key::edESPid, QStringLiteral("Fridge"));
        settings.set(Key::edHigh, QStringLiteral("20.0"));
        settings.set(Key::edLow, QStringLiteral("0.0"));
        settings.set(Key::edBattVolts, QStringLiteral("3.15"));
        settings.set(Key::edHysteresis, QStringLiteral("2.0"));
        settings.set(Key::BattDiff, 0.75);
        settings.set(Key::rbPercent, false);
        settings.set(Key::rbAlways, true);
        settings.set(Key::spSample, 5);
        settings.set(Key::spLostSamples, 2);
        // By default only temperatures above 20.0 alarm, and they sound the siren, send mail and
        // send a push.
        for (Key k : {Key::cbHigh, Key::cbSoundAlarm, Key::cbSendMail, Key::cbNotification})
            settings.set(k, true);
        for (Key k : {Key::cbLow, Key::cbBattLow, Key::cbLostSignal, Key::cbHighChart})
            settings.set(k, false);
        makeEngine(kEnglish);
    }
    // The locale is passed only to the constructor, so changing it means building a new engine.
    void makeEngine(const QLocale &locale) {
        engine = std::make_unique<AlarmEngine>(
            settings, shared, latches, AlarmEngine::Channels{mail, push, siren}, clock, locale);
    }
    // One reading as the request handler stores it, then the evaluation; waits for the
    // e-mails and pushes it queued.
    void reading(const QString &temperature, const QString &volts = QStringLiteral("4.10")) {
        {
            // The values are written and evaluated inside one ReadingLock scope, as the request
            // handler does.
            std::lock_guard lock(shared.ReadingLock);
            shared.reading.LeftText = temperature;
            shared.reading.LeftValue = temperature.toFloat();
            shared.reading.RightText = volts;
            shared.reading.RightValue = volts.toFloat();
            engine->evaluateAlarms();
        }
        // Waiting after the lock has been released lets the queued mails and pushes finish before
        // the test checks what was recorded.
        engine->waitForAlertSends();
    }
    void handleAlarms(const QString &text) {
        engine->HandleAlarms(text);
        engine->waitForAlertSends();
    }
};

// Tests that need a fresh engine for each case build an EngineBench directly instead of using this
// fixture.
struct EngineFixture : ::testing::Test, EngineBench {};

TEST_F(EngineFixture, HighAlarmSendsOncePerEpisodeAndSoundsAtEveryAlarmingReading) {
    struct Step {
        const char *reading;
        int mails, pushes, sirens;
        bool latched, label43;
    };
    // The reset point is 18.0. A reading of 19.0 keeps both latches, so the second 20.5 only
    // sounds the siren again. 17.9 clears the latches, so the last 20.5 starts a new episode with
    // one more mail and one more push.
    const Step steps[] = {
        {"20.5", 1, 1, 1, true, true},   // alarm
        {"19.0", 1, 1, 1, true, false},  // between 18.0 and 20.0: waiting, latches kept
        {"20.5", 1, 1, 2, true, true},   // alarm again, latches still set: siren only
        {"17.9", 1, 1, 2, false, false}, // below 18.0: reset
        {"20.5", 2, 2, 3, true, true},   // a new episode sends again
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.reading);
        reading(QString::fromLatin1(s.reading));
        EXPECT_EQ(mail.sent().size(), s.mails);
        EXPECT_EQ(int(push.sent().size()), s.pushes);
        EXPECT_EQ(siren.plays, s.sirens);
        // The latches follow the episode, while the banner and the flash timer (label43) follow
        // only whether the current reading alarms.
        EXPECT_EQ(latches.HighMailSent.load(), s.latched);
        EXPECT_EQ(latches.HighPushSent.load(), s.latched);
        EXPECT_EQ(engine->alarmBannerVisible(), s.label43);
        EXPECT_EQ(engine->findChild<QTimer *>("tmrAlarmFlash")->isActive(), s.label43);
    }
    // The mail text is the alarm text plus the id in brackets; the push uses a shorter form and
    // the icon from the settings.
    EXPECT_EQ(mail.sent().front(), "High Temperature: 20.5 (Fridge)");
    EXPECT_EQ(push.sent().front().first, "High Temp.20.5c Fridge");
    EXPECT_EQ(push.sent().front().second, settings.HighTempIcon());
    EXPECT_EQ(engine->alarmBannerCaption(), "HIGH ALARM");
}

TEST_F(EngineFixture, HysteresisResetThresholds) {
    struct Case {
        const char *name;
        bool percent;
        bool high; // high alarm, else low alarm
        const char *setPoint;
        const char *hysteresis;
        const char *alarm, *kept, *cleared;
    };
    // Percent hysteresis is taken of the set point's magnitude. 2 % of 20.0 is 0.4, so the reset
    // is at 19.6. 10 % of -5.0 is 0.5, so the reset is at -5.5 rather than -4.5. For a low alarm
    // the reset lies above the set point: 10 % of 10 gives 11.
    const Case cases[] = {
        {"2 % of 20.0 resets below 19.6", true, true, "20.0", "2", "20.5", "19.7", "19.5"},
        {"10 % of -5.0 resets below -5.5", true, true, "-5.0", "10", "-4.0", "-5.4", "-5.6"},
        {"absolute 1.5 under 20", false, true, "20", "1.5", "21", "18.6", "18.4"},
        {"low 10 % of 10 resets above 11", true, false, "10", "10", "9", "10.9", "11.1"},
        {"low 10 % of -5 resets above -4.5", true, false, "-5", "10", "-6", "-4.6", "-4.4"},
        {"low absolute 2 under 0", false, false, "0", "2", "-1", "1.9", "2.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One engine serves all the cases, so each case starts with both mail latches cleared.
        latches.HighMailSent = latches.LowMailSent = false;
        settings.set(Key::rbPercent, c.percent);
        settings.set(Key::cbHigh, c.high);
        settings.set(Key::cbLow, !c.high);
        settings.set(c.high ? Key::edHigh : Key::edLow, QString::fromLatin1(c.setPoint));
        // The other set point is moved far away, to -40 or 40, so that only the alarm under test
        // can fire.
        settings.set(c.high ? Key::edLow : Key::edHigh, QString::fromLatin1(c.high ? "-40" : "40"));
        settings.set(Key::edHysteresis, QString::fromLatin1(c.hysteresis));
        // A reference, so each EXPECT reads the latch's value after that reading.
        auto &latch = c.high ? latches.HighMailSent : latches.LowMailSent;
        reading(QString::fromLatin1(c.alarm));
        EXPECT_TRUE(latch);
        reading(QString::fromLatin1(c.kept));
        EXPECT_TRUE(latch);
        reading(QString::fromLatin1(c.cleared));
        EXPECT_FALSE(latch);
    }
}

TEST(AlarmEngine, ReadingsEqualToTheSetPointCompareAs32BitFloats) {
    struct Case {
        Key setPointKey;
        Key box;
        const char *text;
        bool alarms;
    };
    // A high alarm fires above its set point and a battery alarm below it. Each expectation
    // therefore follows from the side of the decimal value on which the float rounding of the same
    // text falls.
    const Case cases[] = {
        {Key::edHigh, Key::cbHigh, "20.1", true},          // 20.1f is above 20.1
        {Key::edHigh, Key::cbHigh, "25.3", false},         // 25.3f is below 25.3
        {Key::edBattVolts, Key::cbBattLow, "3.15", false}, // 3.15f is above 3.15
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh bench for each case starts with empty recorders and clear latches. cbHigh is
        // switched off so that only the chosen check can fire.
        EngineBench b;
        b.settings.set(Key::cbHigh, false);
        b.settings.set(c.box, true);
        b.settings.set(c.setPointKey, QString::fromLatin1(c.text));
        if (c.setPointKey == Key::edBattVolts)
            b.reading(QStringLiteral("10"), QString::fromLatin1(c.text));
        else
            b.reading(QString::fromLatin1(c.text));
        EXPECT_EQ(b.mail.sent().size(), c.alarms ? 1 : 0);
        EXPECT_EQ(b.engine->findChild<QTimer *>("tmrAlarmFlash")->isActive(), c.alarms);
    }
}

TEST_F(EngineFixture, BatteryLatchesClearOnlyAboveSetPointPlusBattDiff) {
    settings.set(Key::cbHigh, false);
    settings.set(Key::cbBattLow, true);
    // 3.00 V is below 3.15, so the battery mail and push both latch and the temperature latches
    // are not touched.
    reading(QStringLiteral("10"), QStringLiteral("3.00"));
    ASSERT_EQ(mail.sent(), QStringList{QStringLiteral("Battery Low: 3.00v (Fridge)")});
    EXPECT_EQ(push.sent().at(0).first, "Low Batt.3.00v Fridge");
    EXPECT_TRUE(latches.BattMailSent && latches.BattPushSent);
    EXPECT_FALSE(latches.HighMailSent || latches.LowMailSent);
    // The battery latches clear only above 3.90 V: 3.85 keeps them and 3.95 clears them.
    reading(QStringLiteral("10"), QStringLiteral("3.85"));
    EXPECT_TRUE(latches.BattMailSent && latches.BattPushSent);
    reading(QStringLiteral("10"), QStringLiteral("3.95"));
    EXPECT_FALSE(latches.BattMailSent || latches.BattPushSent);
}

TEST_F(EngineFixture, SetPointsFollowTheSystemDecimalSeparator) {
    // Set point texts are parsed with the engine's locale, so the engine is rebuilt with the
    // German locale before the "," texts are stored.
    makeEngine(kGerman);
    settings.set(Key::edHigh, QStringLiteral("20,5"));
    settings.set(Key::edLow, QStringLiteral("0,0"));
    settings.set(Key::edBattVolts, QStringLiteral("3,15"));
    settings.set(Key::edHysteresis, QStringLiteral("2,0"));
    reading(QStringLiteral("21"));
    EXPECT_EQ(mail.sent().size(), 1);

    // Stored set points read with either separator, so a file from a "." system keeps working.
    settings.set(Key::edHigh, QStringLiteral("20.5"));
    EXPECT_NO_THROW(reading(QStringLiteral("21")));
    // The exception leaves reading() through its lock_guard, so ReadingLock is released while the
    // stack unwinds.
    settings.set(Key::edHigh, QStringLiteral("warm"));
    try {
        reading(QStringLiteral("21"));
        FAIL() << "a set point that is not a number must raise";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "'warm' is not a valid floating point value");
    }
}

TEST_F(EngineFixture, ABadHysteresisTextStopsTheEvaluation) {
    settings.set(Key::edHysteresis, QStringLiteral("two"));
    // The throw comes before anything is sent or flashed, so no mail is recorded and the flash
    // timer stays off.
    EXPECT_THROW(reading(QStringLiteral("25")), std::exception);
    EXPECT_TRUE(mail.sent().isEmpty());
    EXPECT_FALSE(engine->findChild<QTimer *>("tmrAlarmFlash")->isActive());
}

TEST_F(EngineFixture, SirenWindow) {
    struct Case {
        QTime on, off, now;
        bool sounds;
    };
    // The window excludes its start and includes its end to the millisecond: 07:00 exactly is
    // silent, 23:00:00.000 sounds and 23:00:00.001 does not. An on time later than the off time
    // never sounds.
    const Case cases[] = {
        {QTime(7, 0), QTime(23, 0), QTime(6, 59), false},
        {QTime(7, 0), QTime(23, 0), QTime(7, 0), false}, // not later than the start
        {QTime(7, 0), QTime(23, 0), QTime(7, 1), true},
        {QTime(7, 0), QTime(23, 0), QTime(23, 0, 0), true},
        {QTime(7, 0), QTime(23, 0), QTime(23, 0, 0, 1), false},
        {QTime(7, 0), QTime(23, 0), QTime(23, 1), false},
        {QTime(22, 0), QTime(6, 0), QTime(23, 0), false}, // crosses midnight: never
        {QTime(22, 0), QTime(6, 0), QTime(3, 0), false},
    };
    // rbAlways off makes the siren follow the window.
    settings.set(Key::rbAlways, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(QStringLiteral("HH:mm:ss.zzz")).toStdString());
        settings.set(Key::AlarmTimeOn, c.on);
        settings.set(Key::AlarmTimeOff, c.off);
        clock.set(QDateTime(QDate(2026, 5, 5), c.now));
        const int before = siren.plays;
        engine->HandleAlarms(QStringLiteral("High Temperature: 25"));
        EXPECT_EQ(siren.plays - before, c.sounds ? 1 : 0);
    }
    settings.set(Key::rbAlways, true);
    engine->HandleAlarms(QStringLiteral("High Temperature: 25"));
    // Three plays: 07:01 and 23:00:00 fell inside the window, and the rbAlways call sounds at
    // noon. With cbSoundAlarm off the siren stays silent even then.
    EXPECT_EQ(siren.plays, 3);
    settings.set(Key::cbSoundAlarm, false);
    engine->HandleAlarms(QStringLiteral("High Temperature: 25"));
    EXPECT_EQ(siren.plays, 3);
}

TEST(AlarmEngine, HandleAlarmsTextTestsAreExactAndCaseSensitive) {
    struct Case {
        const char *text;
        int mails, pushes;
        const char *caption;
        bool label45;
    };
    // The text decides the banner: "High Temperature" and "Low Temperature" set the alarm banner's
    // caption, "Battery Low" shows the battery banner instead, and lower case matches nothing and
    // sends nothing.
    const Case cases[] = {
        {"High Temperature: 30", 1, 1, "HIGH ALARM", false},
        {"Low Temperature: -3", 1, 1, "LOW ALARM", false},
        {"Battery Low: 2.9v", 1, 1, "", true}, // "Low" alone is not "Low Temp"
        {"high temperature: 30", 0, 0, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EngineBench b;
        b.handleAlarms(QString::fromLatin1(c.text));
        EXPECT_EQ(b.mail.sent().size(), c.mails);
        EXPECT_EQ(int(b.push.sent().size()), c.pushes);
        EXPECT_EQ(b.engine->alarmBannerCaption(), QString::fromLatin1(c.caption));
        // The alarm banner is visible exactly when a caption is expected.
        EXPECT_EQ(b.engine->alarmBannerVisible(), *c.caption != '\0');
        EXPECT_EQ(b.engine->batteryBannerVisible(), c.label45);
    }
}

TEST_F(EngineFixture, BatteryAndLowAlarmsSendTheirOwnMails) {
    settings.set(Key::cbHigh, false);
    settings.set(Key::cbLow, true);
    settings.set(Key::cbBattLow, true);
    settings.set(Key::edLow, QStringLiteral("5"));
    // At 10 degrees only the battery alarms. At 4.5, below the low set point of 5, the low alarm
    // mails, while the battery latch holds back a second battery mail.
    reading(QStringLiteral("10"), QStringLiteral("3.00"));
    reading(QStringLiteral("4.5"), QStringLiteral("3.00"));
    EXPECT_EQ(mail.sent(), (QStringList{QStringLiteral("Battery Low: 3.00v (Fridge)"),
                                        QStringLiteral("Low Temperature: 4.5 (Fridge)")}));
    ASSERT_EQ(push.sent().size(), 2u);
    // The low push text has a space after "Temp.", unlike the high push.
    EXPECT_EQ(push.sent()[1].first, "Low Temp. 4.5c Fridge");
    EXPECT_EQ(push.sent()[1].second, settings.LowTempIcon());
}

TEST_F(EngineFixture, AFailedMailIsTriedAgainAtTheNextAlarmingReading) {
    mail.succeed = false;
    reading(QStringLiteral("21"));
    reading(QStringLiteral("21"));
    // Both attempts are recorded although they failed. The failed mail leaves its latch clear,
    // while the push succeeded the first time and latched.
    EXPECT_EQ(mail.sent().size(), 2);
    EXPECT_FALSE(latches.HighMailSent);
    EXPECT_TRUE(latches.HighPushSent);
}

TEST_F(EngineFixture, AFailedPushIsReportedAndLeavesItsLatchClear) {
    settings.set(Key::cbBattLow, true);
    push.fail = true;
    QSignalSpy failures(engine.get(), &AlarmEngine::alertSendFailed);
    reading(QStringLiteral("21"), QStringLiteral("3.0"));
    EXPECT_FALSE(latches.HighPushSent || latches.BattPushSent);
    // One failure for each failed push: the high alarm's and the battery alarm's.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0][0].toString(), "Connection refused");
    // The push goes out after the reply: the rest of the evaluation still ran.
    EXPECT_EQ(mail.sent(), (QStringList{QStringLiteral("High Temperature: 21 (Fridge)"),
                                        QStringLiteral("Battery Low: 3.0v (Fridge)")}));
    EXPECT_TRUE(engine->batteryBannerVisible());
    push.fail = false;
    reading(QStringLiteral("21"), QStringLiteral("3.0"));
    EXPECT_TRUE(latches.HighPushSent && latches.BattPushSent);
    // With pushes working again, both are retried: two failed sends plus two new ones make four.
    EXPECT_EQ(push.sent().size(), 4u);
}

TEST_F(EngineFixture, OnlyTheBatteryIndicatorBlinksForABatteryAlarm) {
    settings.set(Key::cbHigh, false);
    settings.set(Key::cbBattLow, true);
    QSignalSpy label45(engine.get(), &AlarmEngine::batteryBannerChanged);
    reading(QStringLiteral("10"), QStringLiteral("3.0"));
    ASSERT_TRUE(engine->findChild<QTimer *>("tmrAlarmFlash")->isActive());
    // The flash timer runs at 250 ms while the battery alarm lasts.
    EXPECT_EQ(engine->findChild<QTimer *>("tmrAlarmFlash")->interval(), 250);
    // Each timer call toggles the battery banner, which starts out visible after the alarming
    // reading.
    const bool expected[] = {false, true, false, true};
    for (bool visible : expected) {
        engine->tmrAlarmFlashTimer();
        EXPECT_EQ(engine->batteryBannerVisible(), visible);
        EXPECT_FALSE(engine->alarmBannerVisible());
    }
    // Five changes: the banner shown by the reading, then the four toggles.
    EXPECT_EQ(label45.size(), 5);
    // 4.1 V is above 3.90, so the flashing stops and the banner is hidden.
    reading(QStringLiteral("10"), QStringLiteral("4.1"));
    EXPECT_FALSE(engine->findChild<QTimer *>("tmrAlarmFlash")->isActive());
    EXPECT_FALSE(engine->batteryBannerVisible());
}

TEST_F(EngineFixture, LatchesIgnoreUncheckingTheAlarm) {
    reading(QStringLiteral("21"));
    settings.set(Key::cbHigh, false);
    reading(QStringLiteral("21")); // box off: reset rule only, 21 is not below 18
    EXPECT_TRUE(latches.HighMailSent);
    EXPECT_FALSE(engine->alarmBannerVisible());
    // 17 is below 18, so the reset rule clears the latch even with the alarm box off.
    reading(QStringLiteral("17"));
    EXPECT_FALSE(latches.HighMailSent);
}

struct WatchdogFixture : EngineFixture {
    void SetUp() override {
        // An active server starts the watchdog. RSSI -67 is set so that the test can see it
        // replaced when the signal is marked lost.
        engine->setServerActive(true);
        std::lock_guard lock(shared.ReadingLock);
        shared.reading.RssiText = QStringLiteral("-67");
    }
    // One tick; waits for the sends it starts.
    void tick() {
        // The recorder is made before the tick so that a done signal emitted quickly from the send
        // worker is not missed.
        SignalRecorder done(engine.get(), &AlarmEngine::watchdogTickDone); // from the send worker
        const int before = latches.MissedSamples;
        engine->tmrWatchdogTimer();
        // Sends start only once the missed samples reach spLostSamples (2 here), so only those
        // ticks have a send to wait for.
        if (latches.MissedSamples >= settings.spLostSamples()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, 5000));
        }
        // Each tick counts exactly one more missed sample.
        ASSERT_EQ(latches.MissedSamples, before + 1);
    }
    QString rssi() {
        std::lock_guard lock(shared.ReadingLock);
        return shared.reading.RssiText;
    }
};

TEST_F(WatchdogFixture, LostSignalBoxOffButMailOnSendsOneMailOnly) {
    QSignalSpy lost(engine.get(), &AlarmEngine::signalLost);
    tick();
    EXPECT_TRUE(mail.sent().isEmpty());
    EXPECT_EQ(rssi(), "-67");
    tick();
    tick();
    // Ticks 2 and 3 both reach the limit, but the latches allow only one mail and one push.
    // signalLost fires on each of those ticks, and the RSSI reads -101.
    EXPECT_EQ(mail.sent(), QStringList{QStringLiteral("No signal from ESP8266 (Fridge)")});
    ASSERT_EQ(push.sent().size(), 1u);
    EXPECT_EQ(push.sent()[0].second, settings.NoSignalIcon());
    EXPECT_EQ(siren.plays, 0);
    EXPECT_FALSE(engine->animationVisible());
    EXPECT_EQ(rssi(), "-101");
    EXPECT_EQ(lost.size(), 2);

    {
        std::lock_guard lock(shared.ReadingLock);
        shared.NoDataText = QStringLiteral("No data is being received from the ESP8266 Sender");
        // A reading, taken under ReadingLock, clears the no-data text, the missed count and the
        // no-signal latches. Two more ticks then reach the limit and mail again.
        engine->readingArrived();
        EXPECT_TRUE(shared.NoDataText.isEmpty());
    }
    EXPECT_EQ(latches.MissedSamples, 0);
    EXPECT_FALSE(latches.NoSignalMailSent || latches.NoSignalPushSent);
    tick();
    tick();
    EXPECT_EQ(mail.sent().size(), 2);
}

TEST_F(WatchdogFixture, LostSignalBoxOnSoundsAndAnimatesEveryTick) {
    settings.set(Key::cbLostSignal, true);
    settings.set(Key::cbHighChart, true);
    settings.set(Key::cbSendMail, false);
    settings.set(Key::rbAlways, false); // the window does not apply to this alarm
    settings.set(Key::AlarmTimeOn, QTime(7, 0));
    settings.set(Key::AlarmTimeOff, QTime(8, 0));
    QSignalSpy refresh(engine.get(), &AlarmEngine::highChartRefreshRequested);
    QSignalSpy animation(engine.get(), &AlarmEngine::animationVisibleChanged);
    tick();
    tick();
    tick();
    // The siren sounds on ticks 2 and 3 although the clock's noon lies outside 07:00 to 08:00.
    // There is no mail because cbSendMail is off, and there is only one push because of its latch.
    EXPECT_EQ(siren.plays, 2);
    EXPECT_EQ(refresh.size(), 2);
    EXPECT_TRUE(engine->animationVisible());
    EXPECT_TRUE(mail.sent().isEmpty());
    EXPECT_EQ(push.sent().size(), 1u);
    {
        std::lock_guard lock(shared.ReadingLock);
        engine->readingArrived();
    }
    EXPECT_FALSE(engine->animationVisible());
    // The animation changed twice: it was shown at tick 2 and hidden by the reading.
    ASSERT_EQ(animation.size(), 2);
    EXPECT_FALSE(animation.last().at(0).toBool());
}

TEST_F(WatchdogFixture, AFailedPushIsReportedAndNotRetriedBeforeTheNextReading) {
    push.fail = true;
    QSignalSpy errors(engine.get(), &AlarmEngine::watchdogError);
    tick();
    tick();
    // Only tick 2 reached the limit, and its push failed.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Connection refused");
    EXPECT_EQ(rssi(), "-67"); // the tick ended before marking the signal lost
    tick();
    // Tick 3 does not try the push again, yet this time it does mark the signal lost.
    EXPECT_EQ(push.sent().size(), 1u);
    EXPECT_EQ(rssi(), "-101");
}

TEST_F(WatchdogFixture, TheWatchdogRunsWithTheServerAtTheSampleInterval) {
    EXPECT_TRUE(engine->findChild<QTimer *>("tmrWatchdog")->isActive());
    // The interval is spSample minutes. Changing the setting retimes the running timer.
    EXPECT_EQ(engine->findChild<QTimer *>("tmrWatchdog")->interval(), 5 * 60000);
    settings.set(Key::spSample, 2);
    EXPECT_EQ(engine->findChild<QTimer *>("tmrWatchdog")->interval(), 2 * 60000);
    engine->setServerActive(false);
    EXPECT_FALSE(engine->findChild<QTimer *>("tmrWatchdog")->isActive());
    engine->restartWatchdog();
    // restartWatchdog does not start the timer while the server is inactive.
    EXPECT_FALSE(engine->findChild<QTimer *>("tmrWatchdog")->isActive());
}

} // namespace

namespace {

TEST_F(WatchdogFixture, TheReadingPathRunsOnAnotherThreadAndReachesTheGuiQueued) {
    QObject window; // stands for the main window, on this (the GUI) thread
    QStringList captions;
    QObject::connect(engine.get(), &AlarmEngine::alarmBannerChanged, &window,
                     [&](const QString &caption, bool visible) {
                         EXPECT_EQ(QThread::currentThread(), window.thread());
                         captions << (visible ? caption : QStringLiteral("hidden"));
                     });
    // This thread stands for the HTTP handler: the evaluation and readingArrived run there, off
    // the GUI thread.
    std::thread http([&] {
        reading(QStringLiteral("21"));
        std::lock_guard lock(shared.ReadingLock);
        // A nonzero count shows that readingArrived resets it.
        latches.MissedSamples = 5;
        engine->readingArrived();
    });
    http.join();
    // The check comes right after join, before any event is processed, so the caption could only
    // arrive queued to the window's thread.
    EXPECT_TRUE(captions.isEmpty()); // nothing touched the window from the HTTP thread
    // qWaitFor runs the event loop, which delivers the queued calls that start the flash timer and
    // show the caption.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return engine->findChild<QTimer *>("tmrAlarmFlash")->isActive(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !captions.isEmpty(); }, 5000));
    EXPECT_EQ(captions, QStringList{QStringLiteral("HIGH ALARM")});
    EXPECT_EQ(latches.MissedSamples, 0);
    // The reading restarted the watchdog.
    EXPECT_TRUE(engine->findChild<QTimer *>("tmrWatchdog")->isActive());
}

} // namespace

namespace {

// A mail host that holds every send until the test lets it go (or the close aborts it).
class GatedMail : public MailSender {
public:
    explicit GatedMail(AlarmLatches &latches) : m_latches(latches) {}
    void PostEmail(const QString &text) override {
        // The latch is set only after a successful send, through the latches that the engine
        // shares.
        if (sendMail(text))
            m_latches.mailSent(text);
    }
    bool sendMail(const QString &text) override {
        std::unique_lock lock(m_mutex);
        m_started << text;
        // Wakes waitStarted, which waits on the same condition.
        m_changed.notify_all();
        // Bounded, so that a send made on the reading path fails the test instead of hanging.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_open > 0 || m_aborted; });
        // An abort fails every held send, including one that was also released.
        if (m_aborted)
            return false;
        // Each release lets exactly one held send through.
        --m_open;
        ++m_sent;
        return true;
    }
    void abortSends() override {
        std::lock_guard lock(m_mutex);
        m_aborted = true;
        m_changed.notify_all();
    }
    void release() {
        std::lock_guard lock(m_mutex);
        ++m_open;
        m_changed.notify_all();
    }
    bool waitStarted(int count) {
        std::unique_lock lock(m_mutex);
        // Returns false on timeout, so a send that never starts fails the ASSERT instead of
        // hanging.
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_started.size() >= count; });
    }
    int started() {
        std::lock_guard lock(m_mutex);
        return int(m_started.size());
    }
    int sent() {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    AlarmLatches &m_latches;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_started;
    int m_open = 0;
    int m_sent = 0;
    bool m_aborted = false;
};

struct GatedFixture : ::testing::Test, EngineBench {
    GatedMail gated{latches};
    GatedFixture() {
        // cbNotification is switched off, and the engine is rebuilt with the gated sender as its
        // mail channel.
        settings.set(Key::cbNotification, false);
        engine = std::make_unique<AlarmEngine>(
            settings, shared, latches, AlarmEngine::Channels{gated, push, siren}, clock, kEnglish);
    }
    // The reading path alone: the evaluation under ReadingLock, without waiting for sends.
    void alarmingReading(const QString &temperature) {
        // There is no wait for sends here, so a send made on the reading path would show up as
        // this call blocking.
        std::lock_guard lock(shared.ReadingLock);
        shared.reading.LeftText = temperature;
        shared.reading.LeftValue = temperature.toFloat();
        engine->evaluateAlarms();
    }
};

TEST_F(GatedFixture, TheReadingPathNeverWaitsAndAnEpisodeGetsOneMail) {
    alarmingReading(QStringLiteral("21")); // returns while the mail host holds the send
    ASSERT_TRUE(gated.waitStarted(1));
    // The first mail is still held, and its latch is not yet set, but the engine does not queue a
    // second mail for the same episode.
    alarmingReading(QStringLiteral("22")); // in flight: no second send for this episode
    alarmingReading(QStringLiteral("23"));
    EXPECT_FALSE(latches.HighMailSent) << "latched before the send succeeded";
    gated.release();
    engine->waitForAlertSends();
    EXPECT_EQ(gated.started(), 1);
    EXPECT_TRUE(latches.HighMailSent);
    // Now the latch is set, so a further alarming reading starts no send.
    alarmingReading(QStringLiteral("24"));
    engine->waitForAlertSends();
    EXPECT_EQ(gated.started(), 1);
}

TEST_F(GatedFixture, ASendThatEndsAfterItsEpisodeDoesNotSilenceTheNextOne) {
    alarmingReading(QStringLiteral("21"));
    ASSERT_TRUE(gated.waitStarted(1));
    // The reset comes while the mail is out. The late success must not set the latch afterwards,
    // or the next episode would stay silent.
    alarmingReading(QStringLiteral("17")); // below 18: the episode ends while the mail is out
    gated.release();
    engine->waitForAlertSends();
    EXPECT_FALSE(latches.HighMailSent);
    alarmingReading(QStringLiteral("21")); // a new episode mails again
    gated.release();
    engine->waitForAlertSends();
    // Both episodes got their mail.
    EXPECT_EQ(gated.sent(), 2);
    EXPECT_TRUE(latches.HighMailSent);
}

TEST_F(GatedFixture, ClosingCutsAStalledSendShortAndDropsTheQueue) {
    settings.set(Key::cbLow, true);
    // 21 is above 20 and below 30, so the high mail starts while the low mail waits behind it.
    settings.set(Key::edLow, QStringLiteral("30")); // 21 is also below the low set point
    alarmingReading(QStringLiteral("21"));
    ASSERT_TRUE(gated.waitStarted(1));
    bool aborted = false;
    QElapsedTimer timer;
    timer.start();
    // closeAlerts waits up to 200 ms and then calls the abort callback, which makes the held send
    // fail.
    engine->closeAlerts(std::chrono::milliseconds(200), [&] {
        aborted = true;
        gated.abortSends();
    });
    EXPECT_TRUE(aborted);
    // The loose bound only shows that the close did not wait for the 20-second limit in sendMail.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(gated.started(), 1) << "the queued low-temperature mail is dropped";
    EXPECT_FALSE(latches.HighMailSent || latches.LowMailSent);
    // Alarming readings after the close queue nothing more.
    alarmingReading(QStringLiteral("21")); // after the close nothing more is queued
    engine->waitForAlertSends();
    EXPECT_EQ(gated.started(), 1);
}

} // namespace
