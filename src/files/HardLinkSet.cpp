#include "files/HardLinkSet.h"

bool HardLinkSet::insert(std::uint64_t device, std::uint64_t inode) {
    // Inodes of one file system are dense: their low bits spread the shards.
    Shard& shard = m_shards[std::size_t((inode ^ (device * 0x9e3779b97f4a7c15ULL)) % shardCount)];
    std::lock_guard guard(shard.lock);
    const qsizetype before = shard.seen.size();
    shard.seen.insert({device, inode});
    return shard.seen.size() != before;
}
