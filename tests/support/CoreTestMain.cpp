// Test entry of the core tests: a QCoreApplication only. No platform plugin is loaded, so a
// core class that needs a display fails here instead of passing by accident.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("KELVORA_LOCAL_IP", "127.0.0.1");
    // The page scripts of the build tree, for programs started from a scratch folder.
    if (qEnvironmentVariableIsEmpty("KELVORA_PAGE_SCRIPTS"))
        qputenv("KELVORA_PAGE_SCRIPTS", KELVORA_BINARY_DIR "/share/kelvora/js");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
