#include "kit/TestEnvironment.h"

#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestEnvironment::isolate();
    // Widgets are driven for real, without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    TestEnvironment::cleanUp();
    return status;
}
