#pragma once

#include <dirent.h>

// The descriptors open in the process's table (the main thread's), the one
// used to list them included.
inline int openDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}
