/*
 * Builds the one-line notices of a panel by joining fixed English text with names in curly quotes.
 */
#include "panels/PanelNotice.h"

namespace {
// Adds the quotes without escaping, so a name that contains quotation marks appears with them
// unchanged inside the outer pair.
QString quoted(const QString& text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}
} // namespace

QString PanelNotice::folderWentAway(const QString& gone, const QString& shown) {
    return quoted(gone) + QStringLiteral(" went away; showing ") + quoted(shown);
}

QString PanelNotice::archiveCopyWentAway(const QString& archive, const QString& shown) {
    return QStringLiteral("The unpacked copy of ") + quoted(archive) +
           QStringLiteral(" went away; showing ") + quoted(shown);
}

QString PanelNotice::folderPartlyRead(const QString& folder) {
    return QStringLiteral("Only part of ") + quoted(folder) + QStringLiteral(" was read");
}
