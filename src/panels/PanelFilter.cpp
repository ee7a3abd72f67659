/*
 * Settles at construction whether the text is a wildcard pattern, so that each match only has to
 * pick its test.
 */
#include "panels/PanelFilter.h"

#include <QFile>

#include <fnmatch.h>

PanelFilter::PanelFilter(const QString& text)
    : m_text(text)
    , m_pattern(QFile::encodeName(text))
    , m_wildcard(text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))) {}

bool PanelFilter::matches(const QByteArray& name) const {
    if (m_text.isEmpty())
        return true;
    // The pattern must fit the whole name: "a*" keeps "Abc" but not "bac".
    if (m_wildcard)
        return ::fnmatch(m_pattern.constData(), name.constData(), FNM_CASEFOLD) == 0;
    return QString::fromUtf8(name).contains(m_text, Qt::CaseInsensitive);
}
