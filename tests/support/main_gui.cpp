#include <QGuiApplication>
#include <gtest/gtest.h>

// Fonts and painting need a GUI application; no window is ever shown.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
