#include "checksums/ChecksumFileWriter.h"

#include "base/Error.h"
#include "base/UniqueFd.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Present { nothing, file, folder };

Present present(int folder, const QByteArray& name) {
    struct stat st;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Present::nothing : Present::file;
    return S_ISDIR(st.st_mode) ? Present::folder : Present::file;
}

// The temporary file of one write; removed unless it was renamed away.
class Temporary {
public:
    Temporary(int folder, const QByteArray& name)
        : m_folder(folder) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            m_name = '.' + name + ".part-" +
                     QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            // Read and write for everyone the umask allows, as any new file.
            m_fd.reset(::openat(folder, m_name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (m_fd.valid() || errno != EEXIST)
                break;
        }
        if (!m_fd.valid())
            throw Error::posix(errno);
    }
    ~Temporary() {
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    void write(const QByteArray& content) {
        const char* data = content.constData();
        qsizetype left = content.size();
        while (left > 0) {
            const ssize_t wrote = ::write(m_fd.get(), data, std::size_t(left));
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                throw Error::posix(errno);
            }
            data += wrote;
            left -= wrote;
        }
        // A full disk may only show when the data goes out: at close.
        if (::close(m_fd.release()) != 0)
            throw Error::posix(errno);
    }

    // 0 or errno.
    int renameTo(const QByteArray& name, bool replacing) {
        if (replacing || noReplace(name) == 0) {
            if (replacing &&
                ::renameat(m_folder, m_name.constData(), m_folder, name.constData()) != 0)
                return errno;
            m_name.clear();
            return 0;
        }
        return errno;
    }

private:
    // 0, or -1 with errno: never replaces what is at `name`.
    int noReplace(const QByteArray& name) {
        if (::renameat2(m_folder, m_name.constData(), m_folder, name.constData(),
                        RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return -1;
        // No such rename on this file system: a hard link is refused on a
        // taken name just the same.
        if (::linkat(m_folder, m_name.constData(), m_folder, name.constData(), 0) == 0) {
            ::unlinkat(m_folder, m_name.constData(), 0);
            return 0;
        }
        if (errno == EEXIST || present(m_folder, name) != Present::nothing) {
            errno = EEXIST;
            return -1;
        }
        // Nor hard links (FAT): look, then rename, as the one-item rename does.
        return ::renameat(m_folder, m_name.constData(), m_folder, name.constData());
    }

    int m_folder;
    QByteArray m_name;
    UniqueFd m_fd;
};

} // namespace

namespace ChecksumFileWriter {

Outcome write(int folder, const QByteArray& name, const QByteArray& content,
              const std::function<ChecksumReplaceAsker::Choice()>& mayReplace) {
    Temporary temporary(folder, name);
    temporary.write(content);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const Present there = present(folder, name);
        if (there == Present::folder)
            throw Error::posix(EISDIR);
        bool replacing = false;
        if (there == Present::file) {
            switch (mayReplace ? mayReplace() : ChecksumReplaceAsker::Choice::skip) {
            case ChecksumReplaceAsker::Choice::replace:
                replacing = true;
                break;
            case ChecksumReplaceAsker::Choice::skip:
                return Outcome::skipped;
            case ChecksumReplaceAsker::Choice::cancel:
                throw Cancelled();
            }
        }
        // Replacing a link replaces the link, never the file it leads to.
        const int err = temporary.renameTo(name, replacing);
        if (err == 0)
            return Outcome::written;
        if (err != EEXIST)
            throw Error::posix(err);
        // Someone made the name meanwhile: ask about that file.
    }
    throw Error::posix(EEXIST);
}

} // namespace ChecksumFileWriter
