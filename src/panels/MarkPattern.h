#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// What the mark and unmark prompts accept: wildcard words separated by spaces
// or ";". A name matches when any word matches it with shell wildcard rules
// (fnmatch without flags but case folding): "*" also matches a leading dot, and
// "*.*" stands for "*" so that it matches names without a dot too.
class MarkPattern {
public:
    explicit MarkPattern(const QString& pattern);

    // Only spaces and semicolons: matches nothing.
    bool isEmpty() const { return m_words.isEmpty(); }
    bool matches(const QByteArray& name) const;

private:
    QByteArrayList m_words;
};
