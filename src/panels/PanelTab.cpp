/*
 * Turns a panel's tabs into preference values and back, and caps the back history. save() writes
 * each path through storedPath() and restore() reads it through pathFrom(), so the two helpers
 * must stay mirror images. History and cursor names are not stored; restored tabs start without
 * them.
 */
#include "panels/PanelTab.h"

#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QVariantList>

namespace {
QString key(const QString& id, const char* suffix) {
    return id + QLatin1Char('.') + QLatin1String(suffix);
}

// Paths are written as text; a path that is not valid UTF-8 would not come
// back from text, so it is stored as its bytes instead.
QVariant storedPath(const QByteArray& path) {
    // Stateless makes a sequence cut off at the end of the path count as an error; a stateful
    // decoder would hold it back, waiting for more input.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(path);
    if (decoder.hasError())
        return path;
    return text;
}

QByteArray pathFrom(const QVariant& stored) {
    // The variant's type tells which form was stored: bytes come back untouched, text is encoded
    // as UTF-8 again.
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    return stored.toString().toUtf8();
}
} // namespace

PanelTabs PanelTabs::restore(const Preferences& preferences, const QString& id) {
    PanelTabs result;
    // Accepts a list of variants, a lone byte array, a string list or a single string; another
    // type leaves the list empty and leads to the home folder below.
    const QVariant stored = preferences.value(key(id, "tabs"));
    QVariantList paths;
    if (stored.typeId() == QMetaType::QVariantList)
        paths = stored.toList();
    else if (stored.typeId() == QMetaType::QByteArray)
        paths.append(stored);
    else if (stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QString)
        for (const QString& path : stored.toStringList())
            paths.append(path);
    for (const QVariant& path : paths) {
        const QByteArray bytes = pathFrom(path);
        if (!bytes.isEmpty())
            result.tabs.append(PanelTab{Location::local(bytes), {}, {}, std::nullopt});
    }
    if (result.tabs.isEmpty())
        result.tabs.append(
            PanelTab{Location::local(QFile::encodeName(QDir::homePath())), {}, {}, std::nullopt});
    bool ok = false;
    const int index = preferences.value(key(id, "tabIndex")).toInt(&ok);
    // The list is never empty here, which std::clamp needs for a valid upper bound. With three
    // tabs a stored 7 becomes 2 and -1 becomes 0; a value that is no number counts as 0.
    result.index = std::clamp(ok ? index : 0, 0, int(result.tabs.size()) - 1);
    return result;
}

void PanelTabs::save(Preferences& preferences, const QString& id) const {
    QVariantList paths;
    for (const PanelTab& tab : tabs) {
        const QByteArray path =
            tab.url.isLocal() ? tab.url.path() : QFile::encodeName(QDir::homePath());
        paths.append(storedPath(path));
    }
    preferences.setValue(key(id, "tabs"), paths);
    preferences.setValue(key(id, "tabIndex"), index);
}

void PanelHistory::push(QList<Location>& back, const Location& url) {
    back.append(url);
    // With 50 entries present, a push makes 51 and the oldest one goes.
    while (back.size() > backLimit)
        back.removeFirst();
}
