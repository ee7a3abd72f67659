/*
 * Computes an item's new permission bits; off is cleared before on is added, so on wins.
 */
#include "attributes/ModeChange.h"

#include <sys/stat.h>

mode_t ModeChange::applied(mode_t mode, bool executeWhereExecutable) const {
    constexpr mode_t execute = S_IXUSR | S_IXGRP | S_IXOTH;
    mode_t added = on;
    if (executeWhereExecutable && (mode & execute) == 0)
        added &= ~execute;
    return ((mode & 07777) & ~off) | added;
}
