#pragma once

#include <QTest>

#include <functional>

// Waits, running the event loop, until `condition` holds; false on timeout.
// Use as EXPECT_TRUE(eventually(...)) / ASSERT_TRUE(...). The QTRY_* macros
// report through QtTest, which a GoogleTest case never hears, so a failed
// QTRY_ check would let the test pass.
inline bool eventually(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, timeoutMs);
}
