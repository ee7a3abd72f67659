/*
 * Runs a checksum tool in a child process and turns its output into verdicts that can be compared
 * with a ChecksumReport. A run collects both output streams in memory files; a check splits them
 * into result lines and improper line numbers. A report is rendered into the same form, so the two
 * sides compare with plain equality.
 */
#include "ChecksumTools.h"

#include "checksums/ChecksumLine.h"

#include <QRegularExpression>

#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChecksumTools {

namespace {
// The child shares the file offset with its parent and leaves it after its last byte, so reading
// has to start with a seek to 0.
QByteArray readAll(int fd) {
    QByteArray all;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, got);
    return all;
}
} // namespace

// Forked by hand: the names are bytes, which no QString argument would keep.
Run run(const QByteArray& tool, const QByteArrayList& arguments, const QByteArray& directory) {
    // Memory files take output of any size, whereas a full pipe would block the child while the
    // parent waits for it. The copies made by dup2 lose the close-on-exec flag and so survive the
    // exec.
    const int out = ::memfd_create("out", MFD_CLOEXEC);
    const int err = ::memfd_create("err", MFD_CLOEXEC);
    // These copies own the bytes that argv points into, so they must outlive the exec call and
    // stay unchanged once the pointers are taken.
    std::vector<QByteArray> owned{tool};
    for (const QByteArray& argument : arguments)
        owned.push_back(argument);
    std::vector<char*> argv;
    for (QByteArray& argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // A failed chdir or exec ends in status 127. _exit keeps the child from running the
        // parent's exit handlers or flushing its buffers a second time.
        if (::chdir(directory.constData()) == 0)
            ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A tool ended by a signal has no exit status and yields -1.
    Run result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out), readAll(err)};
    ::close(out);
    ::close(err);
    return result;
}

Verdicts check(const QByteArray& tool, const QByteArray& directory, const QByteArray& file) {
    const Run result = run(tool, {"-c", "-w", "--", file}, directory);
    Verdicts verdicts;
    for (const QByteArray& line : result.out.split('\n'))
        if (!line.isEmpty())
            verdicts.lines << line;
    // Takes 3 out of "sha256sum: list: 3: improperly formatted SHA256 checksum line".
    static const QRegularExpression improper(QStringLiteral(": (\\d+): improperly formatted"));
    for (const QByteArray& line : result.err.split('\n')) {
        const auto match = improper.match(QString::fromUtf8(line));
        if (match.hasMatch())
            verdicts.improper << match.captured(1).toInt();
    }
    return verdicts;
}

Verdicts ofReport(const ChecksumReport& report) {
    Verdicts verdicts;
    for (const ChecksumReport::Result& result : report.results) {
        // The tool's report escapes only names with a line feed.
        QByteArray line = result.name.contains('\n') ? "\\" + ChecksumLine::escapedName(result.name)
                                                     : result.name;
        line += ": ";
        switch (result.verdict) {
        case ChecksumReport::Verdict::ok:
            line += "OK";
            break;
        case ChecksumReport::Verdict::failed:
            line += "FAILED";
            break;
        // The tool prints the same text for both, so the distinction is lost in this comparison.
        case ChecksumReport::Verdict::missing:
        case ChecksumReport::Verdict::unreadable:
            line += "FAILED open or read";
            break;
        }
        verdicts.lines << line;
    }
    verdicts.improper = report.improperLines;
    return verdicts;
}

} // namespace ChecksumTools
