#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QTest>

#include <functional>
#include <initializer_list>
#include <ostream>

// Readable failure messages for Qt strings and byte names.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

// Spins the event loop until `condition` holds or `timeoutMs` passes. (The
// QTRY_ macros report to QtTest, which a GoogleTest run never hears of.)
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Test-side shorthand: literal names as a QStringList.
inline QStringList strs(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromUtf8(name));
    return list;
}
