#include "files/EngineThreads.h"

#include <algorithm>

#include <sched.h>

int EngineThreads::available() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

int EngineThreads::forSetting(int setting) {
    const int cores = available();
    return setting <= 0 ? cores : std::min(setting, cores);
}
