#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <vector>

// The built-in self-check: named checks run one after another, each in a
// scratch folder of its own that is removed afterwards. A check passes by
// returning and fails by throwing (an Error, a Cancelled or any std::exception).
class SelfTest {
public:
    using Check = std::function<void(const QByteArray& scratchFolder)>;

    void add(QString name, Check check);

    // Prints "ok   NAME" or "FAIL NAME: reason" per check, then "N passed, N failed".
    // Returns whether every check passed.
    bool runAll(std::FILE* out) const;

private:
    struct Entry {
        QString name;
        Check check;
    };
    std::vector<Entry> m_checks;
};

// Throws a failure with `what` unless `condition` holds.
void selfCheck(bool condition, const QString& what);

// Every subsystem's checks, in building order.
void addAllSelfChecks(SelfTest& test);
