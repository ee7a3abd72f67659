#pragma once

#include "app/CommandLine.h"

// The modes that print lines to standard output and exit; each returns the
// process exit status.
namespace CommandLineModes {
int runSelfTest();
int runDiscover();
int runSmbShares(const CommandLine& commandLine);
// --help and --version: the text on standard output; 1 when it could not be
// written (a closed pipe, a full disk), so a caller never takes a cut text.
int runHelp();
int runVersion();
} // namespace CommandLineModes
