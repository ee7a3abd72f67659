#include "panels/PanelFilter.h"

#include <QFile>
#include <QStringDecoder>

#include <fnmatch.h>

namespace {
QByteArray asciiFolded(QByteArray bytes) {
    for (char& c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}
} // namespace

PanelFilter::PanelFilter(const QString& text)
    : m_text(text)
    , m_wildcard(text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))) {
    m_bytes = QFile::encodeName(text);
    if (!m_wildcard)
        m_bytes = asciiFolded(m_bytes);
}

bool PanelFilter::matches(const QByteArray& name) const {
    if (m_text.isEmpty())
        return true;
    if (m_wildcard)
        return ::fnmatch(m_bytes.constData(), name.constData(), FNM_CASEFOLD) == 0;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(name);
    if (!utf8.hasError())
        return decoded.contains(m_text, Qt::CaseInsensitive);
    return asciiFolded(name).contains(m_bytes);
}
