#pragma once

#include <atomic>
#include <memory>

// Handed to a panel's background work, which checks it: once cancelled, the
// work stops early and its results are dropped. The flag only ever goes from
// false to true, written on the main thread and read by workers.
struct PanelCancelToken {
    std::atomic<bool> cancelled{false};

    static std::shared_ptr<PanelCancelToken> create() {
        return std::make_shared<PanelCancelToken>();
    }
};
