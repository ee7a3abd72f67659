#pragma once

#include <QSet>

#include <array>
#include <cstdint>
#include <mutex>
#include <utility>

// The files with more than one name met so far, by (device, inode), shared
// by the threads of one walk so a file linked from folders that different
// threads read is still counted once. Split in shards, each under its own
// lock, so the threads seldom wait for one another.
class HardLinkSet {
public:
    // True when the file had not been met before (it is now).
    bool insert(std::uint64_t device, std::uint64_t inode);

private:
    static constexpr std::size_t shardCount = 64;
    struct Shard {
        std::mutex lock;
        QSet<std::pair<std::uint64_t, std::uint64_t>> seen;
    };
    std::array<Shard, shardCount> m_shards;
};
