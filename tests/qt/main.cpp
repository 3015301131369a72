// The Qt tests run with a real QApplication, on the offscreen platform unless
// the environment names another.
#include <QApplication>
#include <gtest/gtest.h>

#include "qt/fonts.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ksef::installFonts();
    return RUN_ALL_TESTS();
}
