#pragma once

#include "checksums/ChecksumReport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

// The GNU checksum tools, run as a user would run them, for comparing
// verdicts and for checking the files made here.
namespace ChecksumTools {
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QByteArray& tool, const QByteArrayList& arguments, const QByteArray& directory);

struct Verdicts {
    // "NAME: OK" lines as the tool prints them (escaped names led by "\").
    QByteArrayList lines;
    // The line numbers it calls improperly formatted.
    QList<int> improper;
};

// `tool -c -w file` in the file's folder.
Verdicts check(const QByteArray& tool, const QByteArray& directory, const QByteArray& file);
// The same lines from a report of ours.
Verdicts ofReport(const ChecksumReport& report);
} // namespace ChecksumTools
