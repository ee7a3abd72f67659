#pragma once

#include <QByteArray>

// Points HOME, TMPDIR and the XDG folders of this test process at a fresh
// temporary folder, so that no test reads or writes the real user's files.
// Called by the test mains before anything else runs.
namespace TestEnvironment {
void isolate();
// The temporary folder that stands in for the user's world.
QByteArray root();
// Removes it; called once the tests have run.
void cleanUp();
} // namespace TestEnvironment
