#pragma once

#include <QByteArray>
#include <QString>

// The quick filter of a panel: which names stay rows while it is set. Plain
// text keeps the names that contain it; text holding "*" or "?" is a
// wildcard pattern the whole name must match (fnmatch rules with case
// folding, as the mark prompts use, so "*" also matches a leading dot).
// Both ignore case. Names are bytes: a name that is not valid UTF-8 is
// compared byte for byte with the text in the file-name encoding, ASCII
// letters folded, so that its readable part can still be found.
// An empty text filters nothing.
class PanelFilter {
public:
    PanelFilter() = default;
    explicit PanelFilter(const QString& text);

    bool isActive() const { return !m_text.isEmpty(); }
    const QString& text() const { return m_text; }
    bool isWildcard() const { return m_wildcard; }
    bool matches(const QByteArray& name) const;

private:
    QString m_text;
    // The text in the file-name encoding: the pattern, or the folded bytes
    // looked for in names that are not UTF-8.
    QByteArray m_bytes;
    bool m_wildcard = false;
};
