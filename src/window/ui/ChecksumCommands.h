#pragma once

class CommandRouter;

// "Create Checksum File…": checksums of the marked items, else the cursor
// item, of a local folder. "Verify Checksum File": checks the files the
// cursor item lists and shows the verdicts in a window.
namespace ChecksumCommands {
void install(CommandRouter& router);
} // namespace ChecksumCommands
