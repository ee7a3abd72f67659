#pragma once

// How many threads a tree operation runs on: as many as there are cores
// this process may run on (its affinity mask, which a container or taskset
// narrows), at least one, capped by the `engineThreads` setting.
namespace EngineThreads {
// Cores the process may use now; at least 1.
int available();
// For a setting of 0 (automatic) the available cores, else the lower of the
// two; never below 1.
int forSetting(int setting);
} // namespace EngineThreads
