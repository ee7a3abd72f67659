/*
 * Finds a desktop entry on disk, parses it and builds the argument list that opens one file with
 * it. Text passes through two layers of quoting in a fixed order: parse() undoes the value escapes
 * and stores the result, and splitExec() undoes the Exec quoting whenever takesFiles() or
 * command() needs the words. The Exec value therefore stays one unsplit string in the entry, and a
 * bad one shows up only when it is split. Failure is reported as an empty optional.
 */
#include "preview/DesktopEntry.h"

#include "base/Location.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
// Splits an Exec value into arguments: double quotes group, and inside them
// a backslash escapes ", `, $ and \.
std::optional<QStringList> splitExec(const QString& exec) {
    QStringList words;
    QString word;
    // Tracked apart from `word` so that an empty quoted argument survives: `a "" b` gives three
    // words, the middle one empty.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // Whatever follows the backslash is taken literally. Outside quotes a backslash is an
            // ordinary character.
            if (c == u'\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == u'"') {
                // A closing quote does not end the word, so `a"b c"d` is the single word `ab cd`.
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words << word;
    return words;
}

// Works in a single pass, so an escaped backslash followed by n gives a backslash and an n, not a
// line break. An unknown escape keeps its character and loses the backslash; a lone backslash at
// the end stays.
QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            out += next == u's'   ? QChar(u' ')
                   : next == u'n' ? QChar(u'\n')
                   : next == u't' ? QChar(u'\t')
                                  : next;
        } else {
            out += value[i];
        }
    }
    return out;
}
} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& text) {
    DesktopEntry entry;
    bool inGroup = false;
    bool hasExec = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Any other group header switches reading off again, so the Exec of an additional
            // action cannot replace the main one.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        // Keys must match exactly, so a translated `Name[de]` is ignored. A repeated key
        // overwrites the earlier value, except MimeType, which adds to the list.
        const QByteArray key = line.left(equals).trimmed();
        // Trimmed before unescaping, so that a space written as `\s` at either end is kept.
        const QString value = unescapeValue(QString::fromUtf8(line.mid(equals + 1).trimmed()));
        if (key == "Exec") {
            entry.exec = value;
            hasExec = true;
        } else if (key == "Terminal") {
            entry.terminal = value == QLatin1String("true");
        } else if (key == "Name") {
            entry.name = value;
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Type") {
            entry.type = value;
        } else if (key == "NoDisplay") {
            entry.noDisplay = value == QLatin1String("true");
        } else if (key == "Hidden") {
            entry.hidden = value == QLatin1String("true");
        } else if (key == "MimeType") {
            for (const QString& type : value.split(u';', Qt::SkipEmptyParts))
                entry.mimeTypes << type.trimmed();
        }
    }
    if (!hasExec || entry.exec.isEmpty())
        return std::nullopt;
    return entry;
}

bool DesktopEntry::takesFiles() const {
    const std::optional<QStringList> words = splitExec(exec);
    if (!words)
        return false;
    for (const QString& word : *words) {
        if (word == QLatin1String("%f") || word == QLatin1String("%F") ||
            word == QLatin1String("%u") || word == QLatin1String("%U"))
            return true;
    }
    return false;
}

std::optional<DesktopEntry> DesktopEntry::find(const QString& id) {
    // Tries the id as it stands first, then with every hyphen turned into a slash:
    // "a-b-c.desktop", then "a/b/c.desktop".
    QStringList names{id};
    if (id.contains(u'-')) {
        QString nested = id;
        names << nested.replace(u'-', u'/');
    }
    const QStringList roots =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The user's own data folder comes first in this list, so an entry there hides a system one.
    // The first file that opens decides: if it does not parse, the search ends with nothing.
    for (const QString& root : roots) {
        for (const QString& name : names) {
            QFile file(root + QStringLiteral("/applications/") + name);
            if (file.open(QIODevice::ReadOnly))
                return parse(file.readAll());
        }
    }
    return std::nullopt;
}

std::optional<QStringList> DesktopEntry::command(const QByteArray& file) const {
    const std::optional<QStringList> words = splitExec(exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    const QString path = QString::fromUtf8(file);
    // Decoding replaces invalid bytes, so encoding again gives different bytes: a lone 0xFF comes
    // back as EF BF BD. Such a path can go out only as a URL, which percent-encodes the original
    // bytes.
    const bool pathSurvives = path.toUtf8() == file;
    const QString url = Location::local(file).toUrl().toString(QUrl::FullyEncoded);
    QStringList out;
    bool gaveFile = false;
    for (const QString& word : *words) {
        if (word == QLatin1String("%f") || word == QLatin1String("%F")) {
            if (!pathSurvives)
                return std::nullopt;
            out << path;
            gaveFile = true;
        } else if (word == QLatin1String("%u") || word == QLatin1String("%U")) {
            out << url;
            gaveFile = true;
        } else if (word.size() == 2 && word[0] == u'%') {
            continue; // %i, %c, %k and the deprecated codes
        } else {
            // Undoes the doubled percent sign in ordinary words: `100%%` becomes `100%`.
            QString plain = word;
            out << plain.replace(QLatin1String("%%"), QLatin1String("%"));
        }
    }
    if (!gaveFile) {
        // An entry without a file code still gets the file, as launchers do.
        if (!pathSurvives)
            return std::nullopt;
        out << path;
    }
    return out;
}
