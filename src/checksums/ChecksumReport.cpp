/*
 * Counts the results by verdict and words them as a one-line summary, in which the verdict words
 * come from text().
 */
#include "checksums/ChecksumReport.h"

#include <algorithm>

int ChecksumReport::count(Verdict verdict) const {
    return int(std::count_if(results.cbegin(), results.cend(),
                             [verdict](const Result& r) { return r.verdict == verdict; }));
}

QString ChecksumReport::text(Verdict verdict) {
    switch (verdict) {
    case Verdict::ok:
        return QStringLiteral("OK");
    case Verdict::failed:
        return QStringLiteral("FAILED");
    case Verdict::missing:
        return QStringLiteral("MISSING");
    case Verdict::unreadable:
        return QStringLiteral("UNREADABLE");
    }
    // Reached only with a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new verdict is left out.
    return {};
}

QString ChecksumReport::summary() const {
    if (hasNoProperLine())
        return QStringLiteral("No properly formatted checksum lines found");
    QStringList parts;
    for (Verdict verdict : {Verdict::ok, Verdict::failed, Verdict::missing, Verdict::unreadable}) {
        const int n = count(verdict);
        // Zero counts of the first three verdicts are shown, UNREADABLE only when there is one:
        // three good files give "3 OK, 0 FAILED, 0 MISSING".
        if (n > 0 || verdict != Verdict::unreadable)
            parts << QString::number(n) + QLatin1Char(' ') + text(verdict);
    }
    QString line = parts.join(QStringLiteral(", "));
    if (!improperLines.isEmpty())
        line += QStringLiteral("; ") + QString::number(improperLines.size()) +
                (improperLines.size() == 1 ? QStringLiteral(" line is improperly formatted")
                                           : QStringLiteral(" lines are improperly formatted"));
    return line;
}
