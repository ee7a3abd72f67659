#pragma once

#include <sys/types.h>

// The permission bits a user turned on and off, out of the twelve of a mode
// (07777). Bits in neither set are left as each item has them, which is how
// several items with different modes are changed together.
struct ModeChange {
    mode_t on = 0;
    mode_t off = 0;

    bool isEmpty() const { return on == 0 && off == 0; }

    // `mode` with the change made. With `executeWhereExecutable` (a file met
    // inside a folder being changed, as with chmod's "X") the execute bits
    // are only turned on where the file already has one: a tree of documents
    // does not become executable along with its folders.
    mode_t applied(mode_t mode, bool executeWhereExecutable = false) const;

    friend bool operator==(const ModeChange&, const ModeChange&) = default;
};
