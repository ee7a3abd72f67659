/*
 * Runs the collected checks in the order they were added and turns whatever each one throws into a
 * line of text, so one failure does not stop the rest.
 */
#include "selftest/SelfTest.h"

#include "base/Error.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

void SelfTest::add(QString name, Check check) {
    m_checks.push_back({std::move(name), std::move(check)});
}

void selfCheck(bool condition, const QString& what) {
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

bool SelfTest::runAll(std::FILE* out) const {
    int passed = 0;
    int failed = 0;
    for (const Entry& entry : m_checks) {
        QString failure;
        QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/quorvane-selftest-XXXXXXXX"));
        try {
            // Tested inside the try, so a missing scratch folder counts as this check's failure
            // and the run goes on.
            if (!scratch.isValid())
                throw std::runtime_error("cannot create a scratch folder");
            entry.check(QFile::encodeName(scratch.path()));
        } catch (const Error& e) {
            failure = e.description();
        } catch (const Cancelled&) {
            failure = QStringLiteral("cancelled");
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // Null means that no handler ran. An exception with an empty text gives an empty but
        // non-null string and still counts as a failure.
        if (failure.isNull()) {
            ++passed;
            std::fprintf(out, "ok   %s\n", qUtf8Printable(entry.name));
        } else {
            ++failed;
            // Keeps each result on one line: "one\ntwo" is printed as "one / two".
            failure.replace(QLatin1Char('\n'), QLatin1String(" / "));
            std::fprintf(out, "FAIL %s: %s\n", qUtf8Printable(entry.name), qUtf8Printable(failure));
        }
        std::fflush(out);
    }
    std::fprintf(out, "%d passed, %d failed\n", passed, failed);
    std::fflush(out);
    return failed == 0;
}
