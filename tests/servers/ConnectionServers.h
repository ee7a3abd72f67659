#pragma once

#include <QMap>
#include <QString>

#include <gtest/gtest.h>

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
