// The generated siren file and the siren buttons. The machine running the tests may have no
// sound device; playing must still be harmless.
#include "alarms/SirenPlayer.h"
#include "alarms/SirenWave.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;
using namespace kelvora::alarms;

namespace {

// Qt Multimedia 6.4 can deadlock at process exit: the sound sample cache's destructor waits for
// its loader thread while that thread waits for the cache's lock. Once every test has run, this
// ends the process with the tests' result before the static destructors run.
class ExitBeforeTheSampleCache : public ::testing::Environment {
public:
    void TearDown() override {
        std::atexit([] {
            std::fflush(nullptr);
            ::_exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
        });
    }
};
const auto *const kExitGuard = ::testing::AddGlobalTestEnvironment(new ExitBeforeTheSampleCache);

quint32 le32(const QByteArray &b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray &b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

TEST(Siren, TheFileIsEightSecondsOf16BitStereoAt44100Hz) {
    core::Settings settings;
    QTemporaryDir dir;
    SirenPlayer player(settings, dir.filePath("sounds"));
    QFile file(player.wavPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << player.wavPath().toStdString();
    const QByteArray wav = file.readAll();
    ASSERT_GE(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(le32(wav, 4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le16(wav, 20), 1);          // PCM
    EXPECT_EQ(le16(wav, 22), 2);          // stereo
    EXPECT_EQ(le32(wav, 24), 44100u);     // sample rate
    EXPECT_EQ(le32(wav, 28), 44100u * 4); // byte rate
    EXPECT_EQ(le16(wav, 32), 4);          // block align
    EXPECT_EQ(le16(wav, 34), 16);         // bits per sample
    EXPECT_EQ(wav.mid(36, 4), "data");
    const quint32 dataBytes = le32(wav, 40);
    EXPECT_EQ(dataBytes, quint32(wav.size() - 44));
    EXPECT_DOUBLE_EQ(dataBytes / 4.0 / 44100.0, 8.0);

    // A siren, not silence: loud in the middle, both channels alike, quiet at the very ends.
    const auto sample = [&](int frame, int channel) {
        return qFromLittleEndian<qint16>(wav.constData() + 44 + frame * 4 + channel * 2);
    };
    int peak = 0;
    for (int frame = 100000; frame < 101000; ++frame) {
        peak = std::max(peak, std::abs(int(sample(frame, 0))));
        ASSERT_EQ(sample(frame, 0), sample(frame, 1));
    }
    EXPECT_GT(peak, 8000);
    EXPECT_LT(std::abs(int(sample(0, 0))), 100);
    EXPECT_LT(std::abs(int(sample(int(dataBytes / 4) - 1, 0))), 100);
}

mode_t modeOf(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Every start writes the sound files into the same folder: runs that are killed leave no new
// folders behind.
TEST(SirenFolder, OnePrivateFolderReusedFromRunToRun) {
    core::Settings settings;
    QTemporaryDir parent;
    const QString folder = parent.filePath("sounds");
    for (int run = 0; run < 3; ++run) {
        SirenPlayer first(settings, folder);
        SirenPlayer second(settings, folder); // a second instance at the same time
        EXPECT_EQ(first.wavPath(), folder + "/siren.wav");
        EXPECT_EQ(second.wavPath(), first.wavPath());
        EXPECT_EQ(QFileInfo(first.wavPath()).size(), 44 + 8 * 44100 * 4);
    }
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"sounds"});
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"beep.wav", "siren.wav"}));
    EXPECT_EQ(modeOf(folder) & 07777, 0700u);
}

// What may lie at the folder's name before the start: only this user's own folder is used (its
// rights narrowed to the user); anything else is left as it is, and the siren still sounds from
// a private temporary folder.
TEST(SirenFolder, OnlyTheUsersOwnFolderIsUsed) {
    enum class Plant { LooseOwnFolder, Link, File, OtherUsersFolder };
    struct Case {
        Plant plant;
        bool used;
    };
    const Case cases[] = {{Plant::LooseOwnFolder, true},
                          {Plant::Link, false},
                          {Plant::File, false},
                          {Plant::OtherUsersFolder, false}};
    core::Settings settings;
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plant));
        QTemporaryDir parent;
        const QString folder = parent.filePath("sounds");
        const QString elsewhere = parent.filePath("elsewhere");
        const QByteArray name = QFile::encodeName(folder);
        ASSERT_TRUE(QDir().mkdir(elsewhere));
        switch (c.plant) {
        case Plant::LooseOwnFolder:
            ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
            ASSERT_EQ(::chmod(name.constData(), 0777), 0);
            break;
        case Plant::Link:
            ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
            break;
        case Plant::File: {
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("planted");
            break;
        }
        case Plant::OtherUsersFolder:
            if (::geteuid() != 0) {
                std::printf("not root: a folder of another user cannot be made here\n");
                continue;
            }
            ASSERT_EQ(::mkdir(name.constData(), 0777), 0);
            ASSERT_EQ(::chmod(name.constData(), 0777), 0);
            ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
            break;
        }
        const mode_t before = modeOf(folder);

        SirenPlayer player(settings, folder);
        ASSERT_TRUE(QFileInfo(player.wavPath()).isFile()) << "the siren always has its file";
        EXPECT_EQ(player.wavPath().startsWith(folder + "/"), c.used)
            << player.wavPath().toStdString();
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing written through the link";
        if (c.used) {
            EXPECT_EQ(modeOf(folder) & 07777, 0700u);
        } else {
            EXPECT_EQ(modeOf(folder), before) << "left as it was";
            if (c.plant == Plant::OtherUsersFolder) {
                EXPECT_TRUE(QDir(folder).isEmpty());
            }
        }
    }
}

TEST(Siren, TheBeepIs80MillisecondsOf800Hz) {
    const QByteArray wav = SirenWave::beep();
    ASSERT_GE(wav.size(), 44);
    const quint32 frames = le32(wav, 40) / 4;
    EXPECT_EQ(frames, 3528u); // 80 ms at 44.1 kHz
    // 800 Hz: 64 rising zero crossings in 80 ms.
    int rising = 0;
    qint16 previous = 0;
    for (quint32 f = 0; f < frames; ++f) {
        const auto s = qFromLittleEndian<qint16>(wav.constData() + 44 + f * 4);
        if (previous < 0 && s >= 0)
            ++rising;
        previous = s;
    }
    EXPECT_NEAR(rising, 64, 1);
}

TEST(Siren, TestSoundTogglesItsCaptionAndCancelFollowsTheBox) {
    core::Settings settings;
    QTemporaryDir dir;
    SirenPlayer player(settings, dir.filePath("sounds"));
    QSignalSpy caption(&player, &SirenPlayer::testSoundCaptionChanged);
    QSignalSpy cancel(&player, &SirenPlayer::cancelVisibleChanged);
    // Nothing is loaded until a sound is wanted; the first play loads the siren only.
    auto loaded = [&player] {
        QStringList sources;
        for (const QSoundEffect *effect : player.findChildren<QSoundEffect *>())
            if (!effect->source().isEmpty())
                sources << QFileInfo(effect->source().toLocalFile()).fileName();
        return sources;
    };
    EXPECT_EQ(loaded(), QStringList());

    player.btnTestSoundClick();
    EXPECT_EQ(loaded(), QStringList{"siren.wav"});
    EXPECT_EQ(player.testSoundCaption(), "Stop Sound");
    EXPECT_EQ(player.playCount(), 1);
    player.btnTestSoundClick();
    EXPECT_EQ(player.testSoundCaption(), "Test Sound");
    EXPECT_EQ(player.playCount(), 1);
    ASSERT_EQ(caption.size(), 2);
    EXPECT_EQ(caption[1][0].toString(), "Test Sound");
    EXPECT_FALSE(player.isPlaying());

    player.play();
    player.play(); // replaying restarts; no device is no error
    player.btnCancelClick();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.playCount(), 3);

    settings.set(core::Key::cbSoundAlarm, true);
    settings.set(core::Key::cbSoundAlarm, false);
    ASSERT_EQ(cancel.size(), 2);
    EXPECT_TRUE(cancel[0][0].toBool());
    EXPECT_FALSE(cancel[1][0].toBool());
}

} // namespace
