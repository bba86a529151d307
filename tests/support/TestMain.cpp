// Test entry shared by every test executable: a QApplication on the offscreen platform, so
// that widgets, images and event loops are available without a display.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("KELVORA_LOCAL_IP", "127.0.0.1");
    // The embedded browser refuses to start as root with its sandbox on (CI runs as root).
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The page scripts of the build tree, for programs started from a scratch folder.
    if (qEnvironmentVariableIsEmpty("KELVORA_PAGE_SCRIPTS"))
        qputenv("KELVORA_PAGE_SCRIPTS", KELVORA_BINARY_DIR "/share/kelvora/js");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
