#include "panels/PanelTab.h"

#include "base/PathText.h"
#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVariantList>

namespace {
QString key(const QString& id, const char* suffix) {
    return id + QLatin1Char('.') + QLatin1String(suffix);
}

// The stored form before tabs were written as text: a list of variants, each
// a string (never percent-encoded) or, for a path that is not valid UTF-8,
// its bytes. Such a list comes back from the file as a variant list when it
// has one entry or any bytes; otherwise it reads as the text form does.
QByteArray legacyPath(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    return stored.toString().toUtf8();
}
} // namespace

PanelTabs PanelTabs::restore(const Preferences& preferences, const QString& id) {
    PanelTabs result;
    // Written as a list of texts (one text when there is one tab); older
    // files hold a variant list that may carry raw bytes.
    const QVariant stored = preferences.value(key(id, "tabs"));
    QList<QByteArray> paths;
    if (stored.typeId() == QMetaType::QVariantList) {
        for (const QVariant& path : stored.toList())
            paths.append(legacyPath(path));
    } else if (stored.typeId() == QMetaType::QByteArray) {
        paths.append(stored.toByteArray());
    } else if (stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QString) {
        for (const QString& path : stored.toStringList())
            paths.append(PathText::decoded(path));
    }
    for (const QByteArray& path : paths)
        if (!path.isEmpty())
            result.tabs.append(PanelTab{Location::local(path), {}, {}, std::nullopt});
    if (result.tabs.isEmpty())
        result.tabs.append(
            PanelTab{Location::local(QFile::encodeName(QDir::homePath())), {}, {}, std::nullopt});
    bool ok = false;
    const int index = preferences.value(key(id, "tabIndex")).toInt(&ok);
    result.index = std::clamp(ok ? index : 0, 0, int(result.tabs.size()) - 1);
    return result;
}

void PanelTabs::save(Preferences& preferences, const QString& id) const {
    QStringList paths;
    for (const PanelTab& tab : tabs) {
        const QByteArray path =
            tab.url.isLocal() ? tab.url.path() : QFile::encodeName(QDir::homePath());
        paths.append(PathText::encoded(path));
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
