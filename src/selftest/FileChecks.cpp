/*
 * Registers self-checks for the file layer: listing, copying, moving, measuring and trashing, plus
 * a look at the mount table. They build small trees in the scratch folder with raw system calls,
 * run the code under test and compare bytes, dates and counts with what was put there. The checks
 * that use names outside UTF-8, with line breaks or with a leading dash keep an EmptiedAfterwards,
 * whose destructor clears the folder by byte names; the Trash check also redirects the data home
 * for its duration.
 */
#include "base/Error.h"
#include "base/FileStatus.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FileItem.h"
#include "files/FolderSizer.h"
#include "files/NetworkVolumes.h"
#include "files/TransferEngine.h"
#include "files/TreeRemoval.h"
#include "platform/MountTable.h"
#include "platform/Trash.h"
#include "selftest/SelfTest.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Straight system calls: a name that is not UTF-8 must not pass through a
// text conversion on its way to the file.
void writeBytes(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (fd >= 0)
        ::close(fd);
    selfCheck(ok, QStringLiteral("cannot write ") + QString::fromUtf8(path));
}

// A file that cannot be opened reads as empty, just as an empty file does, so the checks compare
// with contents that are not empty.
QByteArray readBytes(const QByteArray& path) {
    QByteArray data;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        data.append(chunk, n);
    ::close(fd);
    return data;
}

// Names a file manager must carry unchanged: not UTF-8, a line break, an
// option-like start.
const QByteArray oddNames[] = {QByteArray("caf\xe9"), QByteArray("two\nlines"), QByteArray("-rf")};

// Empties the scratch folder at the end of a check: the generic clean-up
// goes through text names and cannot remove a name that is not UTF-8.
class EmptiedAfterwards {
public:
    explicit EmptiedAfterwards(const QByteArray& dir)
        : m_dir(dir) {}
    ~EmptiedAfterwards() {
        UniqueFd fd(::open(m_dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid())
            return;
        // An exception leaving a destructor would end the program, so a failed clean-up is dropped
        // and what could not be removed stays.
        try {
            for (const QByteArray& name : readDirectoryNames(fd.get()))
                removeTree(m_dir + '/' + name);
        } catch (const Error&) {
        }
    }

private:
    QByteArray m_dir;
};

// Points the home trash into the scratch folder while a check runs, so the
// check never fills the real user's Trash.
class ScratchDataHome {
public:
    // The old value is saved before the new one is set. m_had is kept apart because qgetenv()
    // gives an empty array both for an unset variable and for an empty one.
    explicit ScratchDataHome(const QByteArray& dir)
        : m_saved(qgetenv("XDG_DATA_HOME"))
        , m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        ::mkdir((dir + "/data").constData(), 0700);
        qputenv("XDG_DATA_HOME", dir + "/data");
    }
    ~ScratchDataHome() {
        if (m_had)
            qputenv("XDG_DATA_HOME", m_saved);
        else
            qunsetenv("XDG_DATA_HOME");
    }

private:
    QByteArray m_saved;
    bool m_had;
};
} // namespace

void addFileChecks(SelfTest& test) {
    test.add(
        QStringLiteral("files: a folder lists with odd names intact"), [](const QByteArray& dir) {
            EmptiedAfterwards cleanUp(dir);
            // Each file holds its own name, so reading an entry back shows whether its path leads
            // to the right file.
            for (const QByteArray& name : oddNames)
                writeBytes(dir + '/' + name, name);
            // A link to the folder it lies in: it has to be listed as both a link and a directory,
            // without the listing going down into it.
            selfCheck(::symlink(".", (dir + "/self").constData()) == 0,
                      QStringLiteral("cannot make the link"));
            const QList<FileItem> items = FileItem::load(dir);
            selfCheck(items.size() == int(std::size(oddNames)) + 1,
                      QStringLiteral("listed %1 entries").arg(items.size()));
            for (const FileItem& item : items) {
                if (item.name == "self") {
                    selfCheck(item.isSymlink && item.isDirectory, QStringLiteral("link to folder"));
                    continue;
                }
                selfCheck(readBytes(item.url.path()) == item.name,
                          QStringLiteral("entry does not lead back to its file"));
            }
        });
    test.add(QStringLiteral("files: a copy is complete and keeps its dates"),
             [](const QByteArray& dir) {
                 EmptiedAfterwards cleanUp(dir);
                 // 3145745 bytes, 17 past a whole number of mebibytes, so a copy made in
                 // power-of-two blocks also has a partial one at the end. The pattern repeats
                 // every 251 bytes (byte 9 is 279 % 251 = 28), so such blocks swapped or repeated
                 // show up as a difference.
                 QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
                 for (qsizetype i = 0; i < data.size(); ++i)
                     data[i] = char(i * 31 % 251);
                 ::mkdir((dir + "/src").constData(), 0755);
                 writeBytes(dir + "/src/" + oddNames[0], data);
                 // Access time first, then modification time. The nanoseconds are part of the
                 // test, and the times are set after the write because writing would change the
                 // modification time.
                 const struct timespec times[2] = {{1000, 0}, {1500000000, 123456789}};
                 ::utimensat(AT_FDCWD, (dir + "/src/" + oddNames[0]).constData(), times, 0);
                 TransferEngine engine;
                 const auto pairs = TransferEngine::plan({Location::local(dir + "/src")},
                                                         Location::local(dir + "/copy"), false);
                 engine.transfer(pairs, false);
                 selfCheck(engine.errors.isEmpty(), engine.errors.join(QLatin1Char('\n')));
                 // The plan maps src itself onto copy, which does not exist yet, so the file is
                 // expected directly in copy and not in copy/src.
                 const QByteArray copy = dir + "/copy/" + oddNames[0];
                 selfCheck(readBytes(copy) == data, QStringLiteral("copied bytes differ"));
                 struct stat st;
                 selfCheck(::stat(copy.constData(), &st) == 0 && st.st_mtim.tv_sec == 1500000000 &&
                               st.st_mtim.tv_nsec == 123456789,
                           QStringLiteral("modification time not kept"));
                 selfCheck(engine.bytesDone == data.size() && engine.bytesTotal == data.size(),
                           QStringLiteral("byte counts %1 of %2")
                               .arg(engine.bytesDone)
                               .arg(engine.bytesTotal));
             });
    test.add(QStringLiteral("files: a move skips a conflict and loses nothing"),
             [](const QByteArray& dir) {
                 EmptiedAfterwards cleanUp(dir);
                 ::mkdir((dir + "/src").constData(), 0755);
                 ::mkdir((dir + "/dst").constData(), 0755);
                 ::mkdir((dir + "/dst/src").constData(), 0755);
                 writeBytes(dir + "/src/" + oddNames[1], "moves");
                 writeBytes(dir + "/src/" + oddNames[2], "stays");
                 // The same name with other contents in the target makes the conflict; the other
                 // file has nothing in its way.
                 writeBytes(dir + "/dst/src/" + oddNames[2], "other");
                 TransferEngine engine;
                 engine.transfer(
                     {{Location::local(dir + "/src"), Location::local(dir + "/dst/src")}}, true);
                 selfCheck(engine.errors.isEmpty(), engine.errors.join(QLatin1Char('\n')));
                 selfCheck(readBytes(dir + "/dst/src/" + oddNames[1]) == "moves" &&
                               !FileStatus::exists(dir + "/src/" + oddNames[1]),
                           QStringLiteral("file not moved"));
                 selfCheck(readBytes(dir + "/src/" + oddNames[2]) == "stays" &&
                               readBytes(dir + "/dst/src/" + oddNames[2]) == "other",
                           QStringLiteral("skipped file changed"));
             });
    test.add(
        QStringLiteral("files: folder sizes count hard links once when asked"),
        [](const QByteArray& dir) {
            ::mkdir((dir + "/t").constData(), 0755);
            writeBytes(dir + "/t/one", QByteArray(3000, 'a'));
            writeBytes(dir + "/t/two", QByteArray(500, 'b'));
            selfCheck(::link((dir + "/t/one").constData(), (dir + "/t/hard").constData()) == 0,
                      QStringLiteral("cannot make a hard link"));
            const FolderSize once = FolderSizer::measure(Location::local(dir + "/t"), true);
            const FolderSize every = FolderSizer::measure(Location::local(dir + "/t"), false);
            // one and hard are the same 3000 bytes: counted once, 3000 + 500 = 3500 in two files;
            // counted by name, 3000 + 3000 + 500 = 6500. The one folder is t itself.
            selfCheck(once.logical == 3500 && once.files == 2 && once.folders == 1,
                      QStringLiteral("once: %1 bytes, %2 files").arg(once.logical).arg(once.files));
            selfCheck(every.logical == 6500, QStringLiteral("every: %1 bytes").arg(every.logical));
        });
    test.add(QStringLiteral("files: the Trash takes an item and records where it was"),
             [](const QByteArray& dir) {
                 EmptiedAfterwards cleanUp(dir);
                 // Declared after cleanUp and so destroyed first: the variable is restored before
                 // the folder is emptied.
                 ScratchDataHome home(dir);
                 const QByteArray item = dir + '/' + oddNames[1];
                 writeBytes(item, "trashed");
                 const QByteArray trashed = Trash::moveToTrash(item);
                 selfCheck(!FileStatus::exists(item) && readBytes(trashed) == "trashed",
                           QStringLiteral("item not in the Trash"));
                 const QByteArray name = trashed.mid(trashed.lastIndexOf('/') + 1);
                 // The trashed path has the form T/files/name, and its record lies in
                 // T/info/name.trashinfo, so both parts are cut out of the returned path.
                 const QByteArray trash = trashed.left(trashed.lastIndexOf("/files/"));
                 const QByteArray info = readBytes(trash + "/info/" + name + ".trashinfo");
                 // The line break in the name has to appear as %0A, or the Path entry would run
                 // over two lines. The leading "\n" in the searches makes sure that each key
                 // starts a line.
                 selfCheck(info.contains("\nPath=") && info.contains("%0A") &&
                               info.contains("\nDeletionDate="),
                           QStringLiteral("trash info wrong: ") + QString::fromUtf8(info));
             });
    test.add(QStringLiteral("files: the mount table can be read"), [](const QByteArray& dir) {
        selfCheck(!MountTable::current().isEmpty(), QStringLiteral("no mount table"));
        // Needs the scratch folder on a local disk; on a network mount the check fails.
        selfCheck(!NetworkVolumes::contains(Location::local(dir)),
                  QStringLiteral("scratch folder taken for a network volume"));
    });
}
