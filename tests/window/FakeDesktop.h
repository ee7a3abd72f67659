#pragma once

#include "kit/TempTree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A desktop of our own for the MIME associations: two data folders (each
// with its "applications"), a config folder for the system, the user's
// config and data homes under the test's isolated home, and the desktop's
// names. Everything goes back as it was when the object goes.
class FakeDesktop {
public:
    FakeDesktop() {
        keep("XDG_DATA_DIRS");
        keep("XDG_CONFIG_DIRS");
        keep("XDG_CURRENT_DESKTOP");
        // The type database stays the system's: it is found in the same folders.
        tree.create({"first/applications/", "second/applications/", "etc-xdg/",
                     "first/mime->/usr/share/mime"});
        qputenv("XDG_DATA_DIRS", tree.path("first") + ':' + tree.path("second"));
        qputenv("XDG_CONFIG_DIRS", tree.path("etc-xdg"));
        qputenv("XDG_CURRENT_DESKTOP", "Test:Other");
    }
    ~FakeDesktop() {
        for (const Saved& saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
        QFile::remove(configHome() + QStringLiteral("/mimeapps.list"));
        QFile::remove(configHome() + QStringLiteral("/test-mimeapps.list"));
    }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    static QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

    // A desktop entry `id` ("a.desktop", "sub/b.desktop") in data folder
    // "first" or "second"; `body` follows the "[Desktop Entry]" line.
    void entry(const char* folder, const char* id, const std::string& body) {
        write(QFile::decodeName(tree.path(QByteArray(folder) + "/applications/" + id)),
              "[Desktop Entry]\nType=Application\n" + body);
    }
    static void write(const QString& path, const std::string& text, bool executable = false) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(text.data(), qint64(text.size()));
        file.close();
        if (executable)
            ::chmod(QFile::encodeName(path).constData(), 0755);
    }
    // By the path's own bytes, which need not be UTF-8.
    static void write(const QByteArray& path, const std::string& text, bool executable = false) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                              executable ? 0755 : 0644);
        if (fd < 0)
            return;
        const ssize_t written = ::write(fd, text.data(), text.size());
        (void)written;
        ::close(fd);
    }

    TempTree tree;

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    void keep(const char* name) {
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    std::vector<Saved> m_saved;
};
