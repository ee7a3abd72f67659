#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The user preference store: an INI file at
// $XDG_CONFIG_HOME/quorvane/quorvane.conf, keys exactly as the program names
// them ("showHidden", "left.tabs", "connections.v2", ...). Main thread only.
class Preferences {
public:
    // The store of this process, opened on first use.
    static Preferences& standard();

    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();

    // A store on another file, for tests and tools.
    explicit Preferences(const QString& fileName);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

private:
    std::unique_ptr<QSettings> m_settings;
};
