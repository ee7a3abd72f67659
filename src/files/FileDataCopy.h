#pragma once

#include "files/CopyVerification.h"

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <vector>

#include <sys/stat.h>

// Copies the contents of one open regular file into another, new and empty
// one: a clone of the data where the file system can share it between files,
// else the kernel's in-place copy, else reading and writing. Only the
// source's data is copied; its holes stay holes wherever the destination can
// have them, so a sparse file takes no more room as a copy than it did.
class FileDataCopy {
public:
    // Told how far into the file the copy has got after every chunk (a hole
    // counts as copied once it is passed); returns false to stop the copy.
    using Progress = std::function<bool(qint64 done)>;

    // Data moves in chunks, with a progress call (and so a chance to cancel)
    // after each. A chunk of the kernel's copy starts at 1 MiB and grows while
    // copying one takes well under `chunkSeconds`, so fast disks are not
    // slowed by many small calls and slow ones still report and stop promptly.
    static constexpr std::size_t chunkSize = 1024 * 1024;
    static constexpr std::size_t smallestChunk = 128 * 1024;
    static constexpr std::size_t largestChunk = 64 * 1024 * 1024;

    bool useCloning = true;
    double chunkSeconds = 0.05;
    // When set, every byte of the source is read into memory and summed here
    // on its way to the destination (holes as zeros, up to the destination's
    // length): neither a clone nor the kernel's copy shows us the data.
    CopyVerification::Checksum* checksum = nullptr;

    // `source` is the source as it was examined; a size of 0 (the files of
    // /proc and /sys report it) means reading to the end. Throws Error, or
    // Cancelled when `progress` says stop; the destination is then left as it
    // is for the caller to remove.
    void copy(int in, int out, const struct stat& source, const Progress& progress);

    // After a copy: whether cloning failed because the destination's file
    // system cannot clone at all (rather than this one file), so that the
    // caller need not ask again for the next file there.
    bool cloningUnsupported = false;

private:
    // Copies [offset, end) or up to the end of the file, whichever comes
    // first, to the same place in `out`; returns where it stopped.
    qint64 copyRange(int in, int out, qint64 offset, qint64 end, const Progress& progress);
    void copyToTheEnd(int in, int out, const Progress& progress);
    // Sums `size` bytes read at `offset` and written to `out`, the zeros of
    // a skipped hole first.
    void sum(int out, const char* data, std::size_t size, qint64 offset);

    // Per file: whether the kernel's copy is still to be tried, and whether
    // it has copied anything (after which a failure is a real one).
    bool m_inKernel = true;
    bool m_kernelCopied = false;
    // The size the file was examined with: a short read or copy that gets
    // there is the end of the file, and no further call is needed to learn it.
    qint64 m_examined = 0;
    std::size_t m_chunk = chunkSize;
    std::vector<char> m_buffer;
};
