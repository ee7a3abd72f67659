#include "rename/RenameJob.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "jobs/JobCenter.h"
#include "tasks/TaskContext.h"

#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool taken(int folder, const QByteArray& name) {
    struct stat st;
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// 0 or errno; never replaces what is at `to`.
int renameNoReplace(int folder, const QByteArray& from, const QByteArray& to) {
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace flag: look first (a race with
    // another program is then possible, as with the one-item rename).
    if (taken(folder, to))
        return EEXIST;
    return ::renameat(folder, from.constData(), folder, to.constData()) == 0 ? 0 : errno;
}

QString shown(const QByteArray& name) {
    return QStringLiteral("\u201C") + QString::fromUtf8(name) + QStringLiteral("\u201D");
}

QString failure(const QByteArray& from, const QByteArray& to, int err) {
    return QStringLiteral("Could not rename ") + shown(from) + QStringLiteral(" to ") + shown(to) +
           QStringLiteral(": ") + Error::posix(err).description();
}

class Renamer {
public:
    Renamer(int folder, RenameLog& log, TaskContext& context)
        : m_folder(folder)
        , m_log(log)
        , m_context(context) {}

    // The line of the failure, or empty.
    QString run(const QList<RenamePair>& pairs) {
        for (const RenamePair& pair : pairs) {
            if (pair.from == pair.to)
                continue;
            m_next.insert(pair.from, pair.to);
            m_waiting.insert(pair.to, pair.from);
        }
        // Independent items go in the order given, so that a failure stops
        // the job at a place the user can tell from the list.
        for (const RenamePair& pair : pairs)
            if (pair.from != pair.to && !m_next.contains(pair.to))
                m_ready << pair.from;
        while (!m_next.isEmpty()) {
            m_context.checkCancelled();
            const QString line = m_ready.isEmpty() ? breakCycle() : renameReady();
            if (!line.isEmpty())
                return line;
        }
        return {};
    }

private:
    // The first item of a chain whose target is free.
    QString renameReady() {
        const QByteArray from = m_ready.takeFirst();
        const QByteArray to = m_next.value(from);
        if (const int err = renameNoReplace(m_folder, from, to))
            return failure(from, to, err);
        m_log.add({from, to});
        m_next.remove(from);
        m_waiting.remove(to);
        freed(from);
        return {};
    }

    // Only cycles are left: move one of their items aside, which frees its
    // name for the item before it; it takes its new name at the cycle's end.
    QString breakCycle() {
        const QByteArray from = m_next.cbegin().key();
        const QByteArray to = m_next.value(from);
        int err = 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QByteArray aside = temporaryName();
            if (taken(m_folder, aside))
                continue;
            err = renameNoReplace(m_folder, from, aside);
            if (err == EEXIST)
                continue; // taken in between; draw another
            if (err)
                break;
            m_log.add({from, aside});
            m_next.remove(from);
            m_next.insert(aside, to);
            m_waiting.insert(to, aside);
            freed(from);
            return {};
        }
        return failure(from, to, err ? err : EEXIST);
    }

    void freed(const QByteArray& name) {
        const auto waiting = m_waiting.constFind(name);
        if (waiting != m_waiting.cend())
            m_ready << waiting.value();
    }

    static QByteArray temporaryName() {
        return ".rename-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    }

    int m_folder;
    RenameLog& m_log;
    TaskContext& m_context;
    QHash<QByteArray, QByteArray> m_next;    // old name -> new name, still to do
    QHash<QByteArray, QByteArray> m_waiting; // new name -> the old name waiting for it
    QList<QByteArray> m_ready;               // old names whose new name is free
};

} // namespace

namespace RenameJob {

QStringList perform(const QByteArray& folder, const QList<RenamePair>& pairs, RenameLog& log,
                    TaskContext& context) {
    // O_PATH: names are looked up and changed in it; it need not be readable.
    const UniqueFd fd(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return {QString::fromUtf8(folder) + QStringLiteral(": ") +
                Error::posix(errno).description()};
    const QString line = Renamer(fd.get(), log, context).run(pairs);
    return line.isEmpty() ? QStringList() : QStringList{line};
}

bool start(JobCenter& center, const QString& title, const Location& folder,
           const QList<RenamePair>& pairs,
           std::function<void(const QList<RenamePair>& done)> completion) {
    auto log = std::make_shared<RenameLog>();
    return center.start(
        title, {}, {folder}, false,
        [folder, pairs, log](TaskContext& context) {
            return perform(folder.path(), pairs, *log, context);
        },
        [log, completion = std::move(completion)](bool) {
            if (completion)
                completion(log->steps());
        });
}
} // namespace RenameJob
