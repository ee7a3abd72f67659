#pragma once

#include <QByteArray>
#include <QString>

// The quick filter of a panel: which names stay rows while it is set. Plain
// text keeps the names that contain it; text holding "*" or "?" is a
// wildcard pattern the whole name must match (fnmatch rules with case
// folding, as the mark prompts use, so "*" also matches a leading dot).
// Both ignore case. Plain text is looked for in the name as the panel shows
// it, so a name that is not valid UTF-8 is found by its readable part, and
// by the replacement character its other bytes are shown as; a pattern is
// matched against the name's bytes, like the mark prompts' patterns.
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
    QByteArray m_pattern; // the text in the file-name encoding
    bool m_wildcard = false;
};
