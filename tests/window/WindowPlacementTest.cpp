/*
 * Checks the window placement arithmetic with plain rectangles, so no window or real screen is
 * involved. One table covers the size of a first window, the other the moving of a frame back onto
 * the screens.
 */
#include "window/WindowPlacement.h"

#include "QtPrint.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, TheFirstWindowShrinksToTheAvailableArea) {
    struct Row {
        QRect available;
        QSize expected;
    };
    // The wanted size is capped at the available width less 16 and height less 48. In the last row
    // the width of 1180 would just fit but becomes 1164, while 720 stays because 852 is allowed.
    const Row rows[] = {
        {{0, 0, 1920, 1080}, {1180, 720}},
        // 1024x768 at a scale factor of 2, a panel at the top.
        {{0, 14, 512, 370}, {512 - 16, 370 - 48}},
        {{0, 0, 1180, 900}, {1180 - 16, 720}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WindowPlacement::fitted({1180, 720}, row.available), row.expected)
            << row.available.width() << "x" << row.available.height();
}

TEST(WindowPlacement, AFrameWhoseTitleBarIsOffTheScreensComesBack) {
    const QList<QRect> two{{0, 0, 1000, 700}, {1000, 0, 800, 600}};
    struct Row {
        const char* what;
        QRect frame;
        QRect expected;
    };
    // Frames that stay reachable are returned unchanged, even across two screens. The others move
    // just far enough: one from 1500 to 1900 passes the right edge at 1800, so it starts at 1400.
    const Row rows[] = {
        {"inside the first", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"across both screens", {800, 50, 400, 300}, {800, 50, 400, 300}},
        {"its body below the second, title bar shown",
         {1100, 500, 400, 300},
         {1100, 500, 400, 300}},
        {"on a screen that is gone", {3000, 2000, 400, 300}, {600, 400, 400, 300}},
        {"title bar above the top", {100, -20, 400, 300}, {100, 0, 400, 300}},
        {"mostly on the second, title bar past its right edge",
         {1500, 100, 400, 300},
         {1400, 100, 400, 300}},
        {"larger than any screen, off them", {-5000, 0, 1200, 900}, {0, 0, 1000, 700}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WindowPlacement::ontoScreens(row.frame, two, 30), row.expected) << row.what;
    // With no screens there is nothing to fit to, so the frame comes back as it was.
    EXPECT_EQ(WindowPlacement::ontoScreens({3000, 0, 10, 10}, {}, 30), QRect(3000, 0, 10, 10));
}
