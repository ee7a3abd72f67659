#pragma once

#include <QTest>

#include <functional>

// Waits, running the event loop, until `condition` holds; false on timeout.
// (QTRY_* report through QtTest, which a GoogleTest case does not hear.)
inline bool eventually(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, timeoutMs);
}
