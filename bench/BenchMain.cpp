// quorvane-bench: drives the listing, the folder sizer and the transfer
// engine from the command line, for timing against the coreutils on the same
// trees (see files.sh). Also makes the fixture trees.
#include "ChecksumBench.h"
#include "LatencyProbe.h"
#include "RemoteBench.h"
#include "SearchArchiveBench.h"
#include "base/Error.h"
#include "files/FileItem.h"
#include "files/FolderChain.h"
#include "files/FolderSizer.h"
#include "files/TransferEngine.h"
#include "tasks/WorkPool.h"

#include <QByteArrayList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
int usage() {
    std::fputs(
        "usage (--threads N before the command caps the engine's threads):\n"
        "  quorvane-bench list DIR\n"
        "  quorvane-bench size [--all-links] PATH\n"
        "  quorvane-bench copy [--threads N] [--move] [--verify] [--overwrite|--skip] SOURCE... "
        "TARGET\n"
        "  quorvane-bench remove [--threads N] [--trash] PATH...\n"
        "  quorvane-bench copy-latency [--threads N] SOURCE TARGET\n"
        "  quorvane-bench fixture flat DIR FILES\n"
        "  quorvane-bench fixture tree DIR FILES FOLDERS\n"
        "  quorvane-bench fixture large DIR MEBIBYTES COUNT\n"
        "  quorvane-bench fixture small DIR FILES FOLDERS   (4 KiB files)\n"
        "  quorvane-bench fixture meta DIR FILES FOLDERS    (modes, times, xattrs, links)\n"
        "  quorvane-bench search [--text T] [--case] [--no-subfolders] [--no-hidden] DIR "
        "PATTERNS...\n"
        "  quorvane-bench pack --in DIR --to ARCHIVE NAME...\n"
        "  quorvane-bench unpack ARCHIVE INTO\n"
        "  quorvane-bench sftp-download HOST PORT USER SERVER-PATH LOCAL-TARGET\n"
        "  quorvane-bench sftp-upload HOST PORT USER LOCAL-PATH SERVER-PATH\n"
        "  quorvane-bench checksum-create FOLDER NAME ITEM...\n"
        "  quorvane-bench checksum-verify FILE\n",
        stderr);
    // Status 2 marks a command line that could not be used, while 1 is what the commands return
    // for work that failed.
    return 2;
}

int list(const QByteArrayList& args) {
    if (args.size() != 1)
        return usage();
    // The rows below point into this list, so it must stay alive and unchanged until the sort is
    // over; being const, it also can't detach while it is walked.
    const QList<FileItem> items = FileItem::load(args[0]);
    // Folders first, then by name: the order a panel shows by default, sorted
    // as rows that point at the items.
    std::vector<const FileItem*> rows;
    rows.reserve(std::size_t(items.size()));
    for (const FileItem& item : items)
        rows.push_back(&item);
    std::sort(rows.begin(), rows.end(), [](const FileItem* a, const FileItem* b) {
        // With one folder and one file, the folder counts as the smaller: a folder "z" sorts ahead
        // of a file "a". Names are compared only between rows of the same kind.
        if (a->isDirectory != b->isDirectory)
            return a->isDirectory;
        return a->name < b->name;
    });
    // Only the count is printed, so the time measured goes into loading and sorting rather than
    // into writing out names.
    std::printf("%lld\n", static_cast<long long>(rows.size()));
    return 0;
}

// Returns the exit status along with printing: 0 for an empty list, 1 as soon as there is one
// line.
int printErrors(const QStringList& errors) {
    for (const QString& line : errors)
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return errors.isEmpty() ? 0 : 1;
}

// Takes its own copy of the arguments, since pulling the option out changes the list; what is left
// must be exactly one path.
int size(QByteArrayList args) {
    const bool allLinks = args.removeAll("--all-links") > 0;
    if (args.size() != 1)
        return usage();
    const FolderSize s = FolderSizer::measure(Location::local(args[0]), !allLinks);
    std::printf("%lld %lld %d %d %d\n", static_cast<long long>(s.logical),
                static_cast<long long>(s.allocated), s.files, s.folders, s.unreadable);
    // The totals may sit in the stdout buffer when it goes to a pipe or file. Flushing puts them
    // ahead of the error lines if both streams end up in the same place.
    std::fflush(stdout);
    return printErrors(s.errors);
}

// Takes "--threads N" out of `args`: the engine's threads, 0 (every core) without it.
int takeThreads(QByteArrayList& args) {
    const qsizetype at = args.indexOf("--threads");
    if (at < 0 || at + 1 >= args.size())
        return 0;
    // Text that is no number gives 0, the same as leaving the option out.
    const int threads = args[at + 1].toInt();
    args.remove(at, 2);
    return threads;
}

// The options may stand anywhere among the arguments, as each is taken out of the list before the
// paths are counted. What remains is read by position: the last is the target, the rest are
// sources.
int copy(QByteArrayList args) {
    const int threads = takeThreads(args);
    const bool move = args.removeAll("--move") > 0;
    const bool verify = args.removeAll("--verify") > 0;
    const bool overwrite = args.removeAll("--overwrite") > 0;
    // Skipping is already the default, so the option is only dropped here, or it would be taken
    // for a path. With both options given, --overwrite wins.
    args.removeAll("--skip");
    if (args.size() < 2)
        return usage();
    QByteArray target = args.takeLast();
    // The slash has to be noted before it is cut off, as plan gets it as a separate flag. "out/"
    // becomes "out" with the flag set, while "/" alone stays as it is with the flag unset.
    const bool trailingSlash = target.size() > 1 && target.endsWith('/');
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    QList<Location> sources;
    for (const QByteArray& source : args)
        sources.append(Location::local(source));
    TransferEngine engine;
    engine.threads = threads;
    engine.verify = verify;
    // Gives the same answer to each conflict, so a timed run doesn't stop for a question.
    engine.onConflict = [overwrite](const Location&, const Location&) {
        return overwrite ? TransferEngine::ConflictChoice::overwrite
                         : TransferEngine::ConflictChoice::skip;
    };
    // A thrown Error ends the command here with status 1; failures the engine collects in its
    // errors list are printed after the transfer returns.
    try {
        engine.transfer(TransferEngine::plan(sources, Location::local(target), trailingSlash),
                        move);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.description().toLocal8Bit().constData());
        return 1;
    }
    // The status is fixed before the warnings are printed, and the result of that second call is
    // dropped.
    const int status = printErrors(engine.errors);
    // Attributes the destination could not hold are told, but fail nothing.
    printErrors(engine.warnings());
    return status;
}

// An Error thrown from here is caught in main, which prints it and returns 1.
int remove(QByteArrayList args) {
    const int threads = takeThreads(args);
    const bool toTrash = args.removeAll("--trash") > 0;
    if (args.isEmpty())
        return usage();
    QList<Location> urls;
    for (const QByteArray& path : args)
        urls.append(Location::local(path));
    TransferEngine engine;
    engine.threads = threads;
    engine.remove(urls, toTrash);
    return printErrors(engine.errors);
}

// `fill` must hold at least 1 MiB, as each write starts again from its beginning. Zero bytes leave
// an empty file, an existing file is replaced, and a failure ends the whole program with status 1.
void writeFixtureFile(const QByteArray& path, std::size_t bytes, const char* fill) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.constData());
        std::exit(1);
    }
    for (std::size_t done = 0; done < bytes;) {
        // Writes at most 1 MiB at a time: a 4096-byte file takes one write, a 3 MiB file three.
        const std::size_t n = std::min<std::size_t>(bytes - done, 1 << 20);
        if (::write(fd, fill, n) != ssize_t(n)) {
            std::perror(path.constData());
            std::exit(1);
        }
        done += n;
    }
    ::close(fd);
}

int fixture(const QByteArrayList& args) {
    // Every kind needs at least a name, a folder and one number; the kinds with more check their
    // exact count below.
    if (args.size() < 3)
        return usage();
    const QByteArray kind = args[0];
    const QByteArray dir = args[1];
    ::mkdir(dir.constData(), 0755);
    // Static, to keep 1 MiB off the stack. Its size must not fall below the largest write in
    // writeFixtureFile.
    static char fill[1 << 20];
    // Lowercase letters in a fixed pattern, so the same arguments give the same contents. The
    // second term shifts the pattern with each 4096 bytes: offset 0 holds 'a', offset 4096 holds
    // 'v'.
    for (std::size_t i = 0; i < sizeof fill; ++i)
        fill[i] = char('a' + (i * 7 + i / 4096) % 26);
    if (kind == "flat") {
        const int files = args[2].toInt();
        // Sizes climb by one byte and start over: file-0 is empty, file-4095 has 4095 bytes,
        // file-4096 is empty again.
        for (int i = 0; i < files; ++i)
            writeFixtureFile(dir + "/file-" + QByteArray::number(i) + ".txt", std::size_t(i % 4096),
                             fill);
        return 0;
    }
    if (kind == "small" && args.size() == 4) {
        const int files = args[2].toInt();
        // At least one folder, as the file loop divides by this number.
        const int folders = std::max(1, args[3].toInt());
        for (int f = 0; f < folders; ++f)
            ::mkdir((dir + "/s" + QByteArray::number(f)).constData(), 0755);
        // Files are dealt out in turn: with 3 folders, f7 goes into s1.
        for (int i = 0; i < files; ++i)
            writeFixtureFile(dir + "/s" + QByteArray::number(i % folders) + "/f" +
                                 QByteArray::number(i),
                             4096, fill);
        return 0;
    }
    if (kind == "meta" && args.size() == 4) {
        // The tree below, then what a copy must keep besides the data.
        const int status = fixture({"tree", dir, args[2], args[3]});
        if (status != 0)
            return status;
        // Counts every entry the walk hands over, folders too, and so gives each one its own times
        // and attribute value.
        int n = 0;
        const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        FolderChain::walk(here, {dir}, [&n](const FolderChain::Entry& entry) {
            ++n;
            const char* name = entry.name.constData();
            // Access time first, then modification time. Entry 3 gets 1,000,000,003 s and
            // 1,100,000,003 s, each plus 3 ns, so a copy that drops the nanoseconds shows.
            const struct timespec times[2] = {{1'000'000'000 + n, n}, {1'100'000'000 + n, n}};
            if (entry.type == DT_REG) {
                ::fchmodat(entry.folderFd, name, n % 2 ? 0640 : 0604, 0);
                // Both modes above leave the owner read and write permission, so the file can
                // still be opened and given its attribute.
                const int fd = ::openat(entry.folderFd, name, O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    ::fsetxattr(fd, "user.bench", &n, sizeof n, 0);
                    ::close(fd);
                }
                // The link's target is the bare name, so it resolves within its own folder.
                if (n % 10 == 0)
                    ::symlinkat(name, entry.folderFd, (entry.name + ".link").constData());
            }
            // Folders are left out; for a symbolic link the times are set on the link itself, not
            // on the file it points to.
            if (entry.type != DT_DIR)
                ::utimensat(entry.folderFd, name, times, AT_SYMLINK_NOFOLLOW);
        });
        ::close(here);
        return 0;
    }
    if (kind == "tree" && args.size() == 4) {
        const int files = args[2].toInt();
        const int folders = std::max(1, args[3].toInt());
        // Folders ten to a level, so the tree has depth as well as breadth.
        QByteArrayList paths;
        // From the eleventh on, folder f goes into folder f / 10 - 1: d10 into d0, d25 into d1,
        // d123 into d0/d11. That index is below f, so the parent has already been made and listed.
        for (int f = 0; f < folders; ++f) {
            const QByteArray path = f < 10 ? dir + "/d" + QByteArray::number(f)
                                           : paths[f / 10 - 1] + "/d" + QByteArray::number(f);
            ::mkdir(path.constData(), 0755);
            paths.append(path);
        }
        for (int i = 0; i < files; ++i)
            // One in five a text file, for the name searches.
            writeFixtureFile(paths[i % folders] + "/f" + QByteArray::number(i) +
                                 (i % 5 == 0 ? ".txt" : ""),
                             std::size_t(i % 2048), fill);
        return 0;
    }
    if (kind == "large" && args.size() == 4) {
        const std::size_t mebibytes = std::size_t(args[2].toLongLong());
        // Shifting by 20 turns mebibytes into bytes: 3 becomes 3,145,728. The data is really
        // written, so the files have no holes.
        for (int i = 0; i < args[3].toInt(); ++i)
            writeFixtureFile(dir + "/large-" + QByteArray::number(i) + ".bin", mebibytes << 20,
                             fill);
        return 0;
    }
    return usage();
}
} // namespace

int main(int argc, char** argv) {
    // Index of the command word: 1, or 3 after a leading "--threads N". A --threads after the
    // command is read by that command instead.
    int first = 1;
    // As the setting engineThreads: 0 for every core.
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        WorkPool::setThreadCap(std::atoi(argv[2]));
        first = 3;
    }
    if (argc < first + 1)
        return usage();
    const QByteArray command = argv[first];
    QByteArrayList args;
    for (int i = first + 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    try {
        if (command == "list")
            return list(args);
        if (command == "size")
            return size(args);
        if (command == "copy")
            return copy(args);
        if (command == "remove")
            return remove(args);
        if (command == "copy-latency")
            return LatencyProbe::copy(args);
        if (command == "fixture")
            return fixture(args);
        // A negative status means the checksum commands did not take it, and the search goes on
        // below.
        if (const int status = ChecksumBench::run(command, args); status >= 0)
            return status;
        // From here on badUsage stands for "not handled". RemoteBench comes last and returns it
        // for names it doesn't know, so an unknown command ends at the usage text.
        int status = SearchArchiveBench::badUsage;
        if (command == "search")
            status = SearchArchiveBench::search(args);
        else if (command == "pack")
            status = SearchArchiveBench::pack(args);
        else if (command == "unpack")
            status = SearchArchiveBench::unpack(args);
        else
            status = RemoteBench::run(command, args);
        if (status != SearchArchiveBench::badUsage)
            return status;
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.description().toLocal8Bit().constData());
        return 1;
    }
    return usage();
}
