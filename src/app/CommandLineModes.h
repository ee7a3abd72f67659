#pragma once

#include "app/CommandLine.h"

// The modes that print lines to standard output and exit; each returns the
// process exit status.
namespace CommandLineModes {
int runSelfTest();
int runDiscover();
int runSmbShares(const CommandLine& commandLine);
} // namespace CommandLineModes
