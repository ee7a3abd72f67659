/*
 * Caps the setting at the available cores: with 8, 0 gives 8 and 16 gives 8.
 */
#include "files/EngineThreads.h"

#include "tasks/WorkPool.h"

#include <algorithm>

int EngineThreads::available() {
    return WorkPool::availableCores();
}

int EngineThreads::forSetting(int setting) {
    const int cores = available();
    return setting <= 0 ? cores : std::min(setting, cores);
}
