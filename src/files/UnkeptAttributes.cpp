/*
 * Counts the items noted and sums them up in at most one line, which names only the first item and
 * its folder.
 */
#include "files/UnkeptAttributes.h"

#include "base/Error.h"

#include <cerrno>

void UnkeptAttributes::note(const QByteArray& name, const Location& folder) {
    if (m_count == 0) {
        m_firstName = name;
        m_firstFolder = folder;
    }
    ++m_count;
}

QStringList UnkeptAttributes::lines() const {
    if (m_count == 0)
        return {};
    QString who = QString::fromUtf8(m_firstName);
    if (m_count == 2)
        who += QStringLiteral(" and 1 other item");
    else if (m_count > 2)
        who += QStringLiteral(" and %1 other items").arg(m_count - 1);
    return {who + QStringLiteral(": attributes could not be kept on \u201c") +
            m_firstFolder.displayPath() + QStringLiteral("\u201d: ") +
            Error::posix(EOPNOTSUPP).description()};
}
