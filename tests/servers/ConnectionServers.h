#pragma once

#include <QMap>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// What the server scripts of this folder wrote for the tests: NAME/server.env
// under the fixtures' state folder, KEY=VALUE lines. Absent when the server
// did not start (a machine without it); in CI the start script fails instead.
namespace ConnectionServers {
struct State {
    QMap<QString, QString> values;
    QString operator[](const char* key) const { return values.value(QLatin1String(key)); }
};
std::optional<State> state(const char* name);
// Points this process's session bus (and runtime folder, when given) at the
// server's, so that child tools and libraries talk to it.
void useSessionOf(const State& state);

// Announces the service on the daemon the system bus leads to for as long
// as the process runs (avahi-publish, which the object ends when it goes).
std::unique_ptr<QProcess> publish(const QString& name, const char* type, int port);

// Two services announced on the avahi daemon for as long as the object
// lives, under names of this process only (other tests may publish on the
// same daemon): "Files PID" (SMB, port 1445) and "Shell PID" (SFTP, 2222).
struct Announcements {
    Announcements();
    ~Announcements();
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    QString files;
    QString shell;
    std::unique_ptr<QProcess> filesService;
    std::unique_ptr<QProcess> shellService;
};
} // namespace ConnectionServers

// Skips the test when the server is not there, except in CI where it fails.
#define REQUIRE_CONNECTION_SERVER(var, name)                                                       \
    const auto var##State = ConnectionServers::state(name);                                        \
    if (!var##State) {                                                                             \
        if (qgetenv("CI") == "true")                                                               \
            FAIL() << name << " server state missing";                                             \
        GTEST_SKIP() << name << " server not available";                                           \
    }                                                                                              \
    const ConnectionServers::State& var = *var##State
