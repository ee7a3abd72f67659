#include "app/CommandLineModes.h"

#include "selftest/SelfTest.h"

#include <cstdio>

namespace CommandLineModes {

int runSelfTest() {
    SelfTest test;
    addAllSelfChecks(test);
    return test.runAll(stdout) ? 0 : 1;
}

// Network discovery and SMB share listing arrive with the server subsystem;
// until then these modes say so instead of pretending to have looked.
int runDiscover() {
    std::fputs("error: network discovery is not available in this build\n", stdout);
    return 1;
}

int runSmbShares(const CommandLine&) {
    std::fputs("error: SMB share listing is not available in this build\n", stdout);
    return 1;
}

} // namespace CommandLineModes
