#pragma once

#include "checksums/ChecksumAlgorithm.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What verifying a checksum file found, line by line, with the verdicts of
// `sha256sum -c`: OK, FAILED (the content differs) and, where it says
// "FAILED open or read", MISSING for a file that is not there and
// UNREADABLE for one that is but could not be read.
struct ChecksumReport {
    enum class Verdict { ok, failed, missing, unreadable };

    struct Result {
        QByteArray name;
        Verdict verdict = Verdict::ok;
        QString detail; // why a file could not be read
        int line = 0;
    };

    ChecksumAlgorithm algorithm = ChecksumAlgorithm::sha256;
    QList<Result> results; // in the file's order
    QList<int> improperLines;

    int count(Verdict verdict) const;
    // The tools' "no properly formatted checksum lines found".
    bool hasNoProperLine() const { return results.isEmpty(); }
    // "OK", "FAILED", "MISSING", "UNREADABLE".
    static QString text(Verdict verdict);
    // "3 OK, 1 FAILED, 1 MISSING" and the improperly formatted lines, as
    // the window's summary shows it.
    QString summary() const;
};
