/*
 * Reads a checksum file, then hashes the files it lists on several threads and compares. A first
 * pass over the entries creates a result for each and adds up the sizes for the progress; the
 * parallel pass then fills in the verdicts by index. An Error on a listed file becomes that file's
 * verdict, while one on the checksum file or its folder leaves perform() as an exception. Relative
 * names are resolved against one open folder descriptor, so they keep meaning the same folder if
 * its path is renamed meanwhile.
 */
#include "checksums/ChecksumVerification.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "checksums/ChecksumListing.h"
#include "checksums/ParallelHashing.h"
#include "tasks/TaskContext.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readChecksumFile(int folder, const QByteArray& name) {
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe; the type check
    // after it then refuses the pipe.
    const UniqueFd fd(
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        throw Error::posix(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw Error::posix(errno);
    if (!S_ISREG(st.st_mode))
        throw Error(Error::wexloDomain, 0, QStringLiteral("Not a regular file"));
    // Checked before the buffer is allocated, since this size decides the allocation.
    if (st.st_size > ChecksumVerification::largestFile)
        throw Error(Error::wexloDomain, 0, QStringLiteral("Too large for a checksum file"));
    QByteArray content(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd.get(), content.data() + got, std::size_t(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error::posix(errno);
        // The file got shorter after fstat(); truncate() below cuts off the unfilled rest of the
        // buffer.
        if (n == 0)
            break;
        got += n;
    }
    content.truncate(got);
    return content;
}

} // namespace

namespace ChecksumVerification {

ChecksumReport perform(const QByteArray& path, TaskContext& context, int threads) {
    // "sums.md5" gives the folder "." and the whole text as name, because slash + 1 is then 0;
    // "/sums.md5" gives "/" and "/a/sums.md5" gives "/a".
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folderPath = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.left(slash);
    const QByteArray name = path.mid(slash + 1);
    const UniqueFd folder(::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        throw Error::posix(errno);
    context.status(QStringLiteral("Reading the checksum file\u2026"));
    const ChecksumListing listing = ChecksumListing::parse(readChecksumFile(folder.get(), name),
                                                           ChecksumAlgorithms::fromFileName(name));

    ChecksumReport report;
    report.algorithm = listing.algorithm;
    report.improperLines = listing.improperLines;
    qint64 total = 0;
    for (const ChecksumListing::Entry& entry : listing.entries) {
        ChecksumReport::Result result;
        result.name = entry.name;
        result.line = entry.line;
        // Results are appended here, before the threads start, so that the list is not resized
        // while they hold references into it.
        report.results << result;
        struct stat st;
        // The size is that of a link's target, which is also what gets hashed; a name that is
        // missing or no regular file adds nothing.
        if (::fstatat(folder.get(), entry.name.constData(), &st, 0) == 0 && S_ISREG(st.st_mode))
            total += st.st_size;
    }
    context.progress.setTotals(total, qint64(listing.entries.size()));
    context.status(QStringLiteral("Verifying checksums\u2026"));
    std::atomic<qint64> checked{0};
    ParallelHashing::run(
        int(listing.entries.size()), threads, context,
        [&](int index, FileHasher& hasher, const FileHasher::CancelQuery& isCancelled,
            std::atomic<qint64>& done) {
            const ChecksumListing::Entry& entry = listing.entries[index];
            // Each index has its own result, so the threads write their verdicts without a lock.
            ChecksumReport::Result& result = report.results[index];
            context.progress.setCurrent(QString::fromUtf8(entry.name));
            try {
                // Links are followed, as the tools do; an absolute name is
                // read where it points, with the user's own rights.
                const UniqueFd fd(::openat(folder.get(), entry.name.constData(),
                                           O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
                if (!fd.valid()) {
                    if (errno == ENOENT) {
                        result.verdict = ChecksumReport::Verdict::missing;
                        return;
                    }
                    throw Error::posix(errno);
                }
                struct stat st;
                // The open descriptor is examined, since the name may have come to mean another
                // file after the sizes were added up.
                if (::fstat(fd.get(), &st) != 0)
                    throw Error::posix(errno);
                if (S_ISDIR(st.st_mode))
                    throw Error::posix(EISDIR);
                if (!S_ISREG(st.st_mode))
                    throw Error(Error::wexloDomain, 0, QStringLiteral("Not a regular file"));
                const QByteArray hash = hasher.hash(fd.get(), entry.hash, isCancelled, done);
                // Both sides are lower-case hexadecimal, so a plain byte comparison is enough.
                result.verdict = hash == entry.hexHash ? ChecksumReport::Verdict::ok
                                                       : ChecksumReport::Verdict::failed;
            } catch (const Error& e) {
                result.verdict = ChecksumReport::Verdict::unreadable;
                result.detail = e.description();
            }
            context.progress.setItemsDone(checked.fetch_add(1) + 1);
        });
    return report;
}

} // namespace ChecksumVerification
