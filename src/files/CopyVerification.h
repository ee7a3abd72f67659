#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

struct XXH3_state_s;

// Checks a copied file against its source without reading the source twice:
// the copy feeds every byte it reads from the source into a checksum (a hole
// counts as its zeros), then the new file is read back from the disk and
// summed again. The checksum (128-bit XXH3) finds accidental damage, not a
// forgery, which nobody between our write and our read could plant anyway.
//
// Before the read back the new file's pages are written out and waited for
// (sync_file_range), then dropped from the page cache (posix_fadvise
// DONTNEED), so the read comes from the device rather than from the memory we
// wrote from. That finds what went wrong on the way to the disk and on the
// disk as the kernel sees it. It cannot see past a device's own cache, nor
// past a server's on a network file system; where the page cache is the
// storage (tmpfs) or the file system keeps a cache of its own, or someone
// else has the file mapped, the read back is from memory. The copy is not
// made durable (no fdatasync: its journal commit and cache flush per file
// made trees of small files several times slower), no more than an
// unverified one is.
class CopyVerification {
public:
    // A running checksum of the bytes of a file in order.
    class Checksum {
    public:
        Checksum();
        ~Checksum();
        Checksum(const Checksum&) = delete;
        Checksum& operator=(const Checksum&) = delete;

        void add(const char* data, std::size_t size);
        // `count` zero bytes: a hole of the source, or a part of it passed over.
        void addZeros(qint64 count);
        qint64 length() const { return m_length; }
        // 16 bytes; the sum goes on after it is read.
        QByteArray digest() const;

    private:
        struct StateFree {
            void operator()(XXH3_state_s* state) const;
        };
        std::unique_ptr<XXH3_state_s, StateFree> m_state;
        qint64 m_length = 0;
    };

    // The read back found other bytes than the copy wrote. The file keeps
    // the name it was written under.
    class Differs : public Error {
    public:
        explicit Differs(const QByteArray& keptAs);
    };

    // Called with the new file's descriptor (open for reading and writing)
    // just before it is read back. Only tests set it, to damage a copy the
    // way a failing disk would; null otherwise.
    static inline std::atomic<void (*)(int fd)> beforeReadBack{nullptr};

    // Reads all of the file `fd` (named `name` in its folder, for the error)
    // from the disk and throws Differs unless its bytes are the ones `source`
    // summed. `stillWanted` is asked after every chunk; false throws
    // Cancelled. Other failures throw Error.
    static void readBack(int fd, const QByteArray& name, const Checksum& source,
                         const std::function<bool()>& stillWanted);
};
