#include "settings/Preferences.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
// QSettings would read "a.b" as group "a" key "b" only with "/", but it
// escapes other characters in INI keys; dots are kept as they are.
QString storageKey(const QString& key) {
    return key;
}
} // namespace

Preferences& Preferences::standard() {
    static Preferences store(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/quorvane/quorvane.conf"));
    return store;
}

Preferences::Preferences(const QString& fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {}

Preferences::~Preferences() = default;

QVariant Preferences::value(const QString& key) const {
    return m_settings->value(storageKey(key));
}

bool Preferences::contains(const QString& key) const {
    return m_settings->contains(storageKey(key));
}

void Preferences::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(storageKey(key), value);
}

void Preferences::remove(const QString& key) {
    m_settings->remove(storageKey(key));
}

void Preferences::sync() {
    m_settings->sync();
}
