/*
 * Keeps a list of local folder paths as one string list in the preferences, reading it afresh for
 * each question and writing it back whole after a toggle.
 */
#include "panels/Hotlist.h"

#include "settings/Preferences.h"

#include <QStringList>

#include <optional>

namespace {
QStringList stored(const Preferences& store) {
    return store.value(Hotlist::key).toStringList();
}

// The stored text of a path, or none when the text would not give the same
// bytes back.
std::optional<QString> storable(const QByteArray& path) {
    // Invalid bytes decode to U+FFFD, so the round trip exposes them: a lone byte FF comes back as
    // EF BF BD and the path is refused.
    const QString text = QString::fromUtf8(path);
    if (text.toUtf8() != path)
        return std::nullopt;
    return text;
}
} // namespace

QByteArrayList Hotlist::paths(const Preferences& store) {
    QByteArrayList result;
    for (const QString& text : stored(store))
        result.append(text.toUtf8());
    return result;
}

bool Hotlist::contains(const Preferences& store, const Location& folder) {
    return folder.isLocal() && paths(store).contains(folder.path());
}

void Hotlist::toggle(Preferences& store, const Location& folder) {
    if (!folder.isLocal())
        return;
    const std::optional<QString> text = storable(folder.path());
    if (!text)
        return;
    QStringList list = stored(store);
    // Finds the first match only; should the stored list hold a path twice, one toggle leaves the
    // second entry and the folder still counts as listed.
    const qsizetype at = list.indexOf(*text);
    if (at >= 0)
        list.removeAt(at);
    else
        list.append(*text);
    store.setValue(key, list);
}
