/*
 * Turns a request into checksum files in three steps that depend on this order: list the files,
 * hash them, write the results. The listing fixes an index for each file; hashing fills the slot
 * of that index, and a slot left empty means the file could not be hashed. Writing walks the same
 * list and leaves those files out. Paths are opened relative to one descriptor of the request's
 * folder, and problems gather as lines of text, so a file that fails does not stop the rest.
 */
#include "checksums/ChecksumCreation.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "checksums/BeneathOpen.h"
#include "checksums/ChecksumFileWriter.h"
#include "checksums/ChecksumLine.h"
#include "checksums/ChecksumReplaceAsker.h"
#include "checksums/ChecksumTree.h"
#include "checksums/ParallelHashing.h"
#include "tasks/TaskContext.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

QString shown(const QByteArray& path) {
    return QStringLiteral("\u201C") + QString::fromUtf8(path) + QStringLiteral("\u201D");
}

// "a/b/c.txt" gives "a/b"; a path without a slash gives an empty array, which the callers read as
// the request's folder itself.
QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash);
}

QByteArray baseOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// One run of one request. It keeps references to the request, the context and the asker, so all
// three must outlive it.
class Creation {
public:
    Creation(const ChecksumRequest& request, TaskContext& context, ChecksumReplaceAsker& asker,
             int threads)
        : m_request(request)
        , m_context(context)
        , m_asker(asker)
        , m_threads(threads)
        , m_extension('.' + ChecksumAlgorithms::extension(request.algorithm)) {}

    QStringList run(QList<QByteArray>* written) {
        // Later opens start from this descriptor, so they stay in the same folder even if its path
        // is renamed or replaced meanwhile.
        m_root.reset(::open(m_request.folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!m_root.valid())
            return {shown(m_request.folder) + QStringLiteral(": ") +
                    Error::posix(errno).description()};
        m_context.status(QStringLiteral("Listing files\u2026"));
        const ChecksumTree tree = list();
        QStringList errors = tree.errors;
        hash(tree.files, errors);
        m_context.status(QStringLiteral("Writing checksums\u2026"));
        if (m_request.onePerFile)
            writeEach(tree.files, errors, written);
        else
            writeOne(tree.files, errors, written);
        return errors;
    }

private:
    ChecksumTree list() {
        QList<QByteArray> items;
        for (const QByteArray& item : m_request.items)
            if (m_request.onePerFile || item != m_request.fileName)
                items << item; // an old file of that name is not its own content
        // With one checksum file per file, names that already end in the extension are passed
        // over; otherwise a second run would make "a.txt.sha256.sha256" for the "a.txt.sha256" of
        // the first.
        const std::function<bool(const QByteArray&)> skip = [this](const QByteArray& path) {
            return m_request.onePerFile && path.endsWith(m_extension);
        };
        const std::function<bool()> cancelled = [this] { return m_context.checkpoint(); };
        return ChecksumTree::collect(m_root.get(), items, skip, cancelled);
    }

    void hash(const QList<ChecksumTree::File>& files, QStringList& errors) {
        qint64 total = 0;
        for (const ChecksumTree::File& file : files)
            total += file.size;
        m_context.progress.setTotals(total, qint64(files.size()));
        // Both vectors get their full size before the hashing starts and do not grow during it.
        // Each call touches only the slots of its own index, so files hashed at the same time need
        // no lock.
        m_hashes.assign(std::size_t(files.size()), {});
        std::vector<QString> failures(std::size_t(files.size()));
        std::atomic<qint64> hashed{0};
        const auto algorithm = ChecksumAlgorithms::qtAlgorithm(m_request.algorithm);
        m_context.status(QStringLiteral("Computing checksums\u2026"));
        ParallelHashing::run(
            int(files.size()), m_threads, m_context,
            [&](int index, FileHasher& hasher, const FileHasher::CancelQuery& isCancelled,
                std::atomic<qint64>& done) {
                const QByteArray& path = files[index].path;
                m_context.progress.setCurrent(QString::fromUtf8(path));
                try {
                    // Non-blocking: a pipe put in a file's place cannot hold
                    // the job; it is refused below.
                    const UniqueFd fd(
                        openBeneath(m_root.get(), path, O_RDONLY | O_NOCTTY | O_NONBLOCK));
                    if (!fd.valid())
                        throw Error::posix(errno);
                    struct stat st;
                    if (::fstat(fd.get(), &st) != 0)
                        throw Error::posix(errno);
                    // The check is made on the open descriptor, not on the path, so what is
                    // checked is what is hashed, even if the name goes to another file in between.
                    if (!S_ISREG(st.st_mode))
                        throw Error(Error::wexloDomain, 0,
                                    QStringLiteral("Not a regular file any more"));
                    m_hashes[std::size_t(index)] =
                        hasher.hash(fd.get(), algorithm, isCancelled, done);
                } catch (const Error& e) {
                    failures[std::size_t(index)] =
                        shown(path) + QStringLiteral(": ") + e.description();
                }
                // fetch_add() returns the count before the addition, so the first file to finish
                // reports 1. Files that failed with an Error count too, or the progress would stop
                // short of the total.
                m_context.progress.setItemsDone(hashed.fetch_add(1) + 1);
            });
        // Going by index puts the problems in the order of the listing, whichever thread finished
        // first.
        for (const QString& failure : failures)
            if (!failure.isEmpty())
                errors << failure;
    }

    void writeOne(const QList<ChecksumTree::File>& files, QStringList& errors,
                  QList<QByteArray>* written) {
        QByteArray content;
        for (qsizetype i = 0; i < files.size(); ++i)
            if (!m_hashes[std::size_t(i)].isEmpty())
                content += ChecksumLine::format(m_hashes[std::size_t(i)], files[i].path);
        // Nothing was listed or no file could be hashed: an old checksum file of that name stays
        // untouched.
        if (content.isEmpty()) {
            errors << QStringLiteral("No file to list: ") + shown(m_request.fileName) +
                          QStringLiteral(" was not written");
            return;
        }
        write(m_root.get(), {}, m_request.fileName, content, errors, written);
    }

    void writeEach(const QList<ChecksumTree::File>& files, QStringList& errors,
                   QList<QByteArray>* written) {
        QByteArray openFolder;
        UniqueFd folder;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QByteArray& hash = m_hashes[std::size_t(i)];
            if (hash.isEmpty())
                continue;
            m_context.checkCancelled();
            const QByteArray parent = parentOf(files[i].path);
            // The descriptor is kept while neighbours in the list share a parent: "a/1", "a/2",
            // "b/3" open two folders, not three. After a failed open it is invalid, so the next
            // file of that folder tries again and adds its own line.
            if (!folder.valid() || parent != openFolder) {
                // The request's folder is duplicated, since the next reset() closes what `folder`
                // holds and m_root must stay open.
                folder.reset(parent.isEmpty()
                                 ? ::dup(m_root.get())
                                 : openBeneath(m_root.get(), parent, O_PATH | O_DIRECTORY));
                openFolder = parent;
                if (!folder.valid()) {
                    errors << shown(parent) + QStringLiteral(": ") +
                                  Error::posix(errno).description();
                    continue;
                }
            }
            // The line names the file without its folder, because the checksum file lies beside
            // it: "sub/a.txt" gets "sub/a.txt.sha256", whose line names just "a.txt".
            const QByteArray base = baseOf(files[i].path);
            write(folder.get(), parent, base + m_extension, ChecksumLine::format(hash, base),
                  errors, written);
        }
    }

    void write(int folder, const QByteArray& parent, const QByteArray& name,
               const QByteArray& content, QStringList& errors, QList<QByteArray>* written) {
        const QByteArray path = parent.isEmpty() ? name : parent + '/' + name;
        const QString where = QString::fromUtf8(parent.isEmpty() ? m_request.folder
                                                                 : m_request.folder + '/' + parent);
        try {
            const auto outcome = ChecksumFileWriter::write(folder, name, content, [&] {
                // The time the question waits counts in neither rate nor time left.
                const OperationProgress::Pause waiting(m_context.progress);
                return m_asker.ask(QString::fromUtf8(name), where);
            });
            // A file the user chose to skip is neither an error nor listed in `written`.
            if (outcome == ChecksumFileWriter::Outcome::written && written)
                written->append(path);
        } catch (const Error& e) {
            errors << QStringLiteral("Could not write ") + shown(path) + QStringLiteral(": ") +
                          e.description();
        }
    }

    const ChecksumRequest& m_request;
    TaskContext& m_context;
    ChecksumReplaceAsker& m_asker;
    int m_threads;
    QByteArray m_extension;
    UniqueFd m_root;
    std::vector<QByteArray> m_hashes;
};

} // namespace

QString ChecksumRequest::nameProblem(const QByteArray& fileName) {
    if (fileName.isEmpty())
        return QStringLiteral("The name is empty.");
    if (fileName == "." || fileName == "..")
        return QStringLiteral("\u201C") + QString::fromUtf8(fileName) +
               QStringLiteral("\u201D cannot be a file name.");
    // A slash would lead into another folder, and a NUL would cut the name short in the system
    // calls, which take C strings.
    if (fileName.contains('/') || fileName.contains('\0'))
        return QStringLiteral("A file name cannot contain \u201C/\u201D.");
    return {};
}

QByteArray ChecksumRequest::defaultFileName(const QByteArray& folder,
                                            const QList<QByteArray>& items,
                                            ChecksumAlgorithm algorithm) {
    QByteArray base;
    if (items.size() == 1)
        base = items.first();
    else {
        // A trailing slash goes first, or baseOf() would find nothing after it: "/home/pics/"
        // gives "pics". The root "/" keeps its slash, so its name comes out empty and "checksums"
        // stands in.
        base = baseOf(folder.endsWith('/') && folder.size() > 1 ? folder.chopped(1) : folder);
        if (base.isEmpty())
            base = "checksums";
    }
    return base + '.' + ChecksumAlgorithms::extension(algorithm);
}

namespace ChecksumCreation {
QStringList perform(const ChecksumRequest& request, TaskContext& context,
                    ChecksumReplaceAsker& asker, int threads, QList<QByteArray>* written) {
    return Creation(request, context, asker, threads).run(written);
}
} // namespace ChecksumCreation
