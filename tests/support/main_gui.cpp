#include <openssl/crypto.h>
#include <QGuiApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

// Fonts and painting need a GUI application; no window is ever shown.
int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // Work a test's screens or services left on the pool ends before the application object goes,
    // as in the application's own main.
    QThreadPool::globalInstance()->waitForDone();
    return failed;
}
