/*
 * Runs the linked GoogleTest cases under a widget-free Qt application, with a throwaway
 * environment around them.
 */
#include "kit/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    TestEnvironment::cleanUp();
    return status;
}
