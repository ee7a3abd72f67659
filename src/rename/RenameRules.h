#pragma once

#include <QString>

// What the multi-rename window asks for: the two masks, the counter, one
// search and replace, and a case change, applied in that order.
struct RenameRules {
    enum class CaseChange { unchanged, lower, upper, firstLetter };

    // "[N]" name, "[E]" extension, "[C]" counter, "[N2-4]" characters 2 to 4
    // of the name, "[Y]" "[M]" "[D]" the modification date. Other text stays.
    QString nameMask = QStringLiteral("[N]");
    QString extensionMask = QStringLiteral("[E]");
    qint64 counterStart = 1;
    qint64 counterStep = 1;
    int counterDigits = 1;
    QString search; // empty: no replacing
    QString replacement;
    bool regularExpression = false;
    bool caseSensitive = false;
    CaseChange caseChange = CaseChange::unchanged;
};
