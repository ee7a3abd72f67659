/*
 * Runs the file search and the archiver straight from command-line arguments. search and pack take
 * their named options out of their own copy of the list, so that what is left is positional. Bad
 * arguments are turned away before any work starts; exceptions from the archiver pass through to
 * the caller.
 */
#include "SearchArchiveBench.h"

#include "archives/Archiver.h"
#include "search/FileSearch.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Takes "--name VALUE" out of args; empty when absent.
QByteArray takeOption(QByteArrayList& args, const char* name) {
    const qsizetype at = args.indexOf(QByteArray(name));
    // A name that ends the list has no value and stays in args. With {"--text", "x", "DIR"}, at is
    // 0, "x" is returned and {"DIR"} remains.
    if (at < 0 || at + 1 >= args.size())
        return {};
    const QByteArray value = args[at + 1];
    args.remove(at, 2);
    return value;
}

} // namespace

int SearchArchiveBench::search(QByteArrayList args) {
    FileSearch search;
    search.text = QString::fromUtf8(takeOption(args, "--text"));
    search.caseSensitive = args.removeAll("--case") > 0;
    search.subfolders = args.removeAll("--no-subfolders") == 0;
    search.includeHidden = args.removeAll("--no-hidden") == 0;
    if (args.isEmpty())
        return badUsage;
    search.folder = Location::local(args.takeFirst());
    for (const QByteArray& pattern : args)
        search.patterns.append(QString::fromUtf8(pattern));
    // Static, because stdout goes on using the buffer after this function returns; setvbuf must
    // also run before anything is written to the stream.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    // The matches come in the order the threads find them: printed sorted
    // by path, as the find window shows them.
    std::vector<QByteArray> found;
    const QStringList failures =
        search.run([] { return false; }, [](const Location&) {},
                   [&found](const Location& l) { found.push_back(l.path()); });
    std::sort(found.begin(), found.end());
    for (const QByteArray& path : found) {
        std::fwrite(path.constData(), 1, size_t(path.size()), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    for (const QString& line : failures)
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return failures.isEmpty() ? 0 : 1;
}

int SearchArchiveBench::pack(QByteArrayList args) {
    const QByteArray in = takeOption(args, "--in");
    const QByteArray to = takeOption(args, "--to");
    if (in.isEmpty() || to.isEmpty() || args.isEmpty())
        return badUsage;
    TaskContext context;
    Archiver::pack(args, Location::local(in), Location::local(to), context);
    return 0;
}

int SearchArchiveBench::unpack(const QByteArrayList& args) {
    if (args.size() != 2)
        return badUsage;
    TaskContext context;
    // Empty at first, so the first attempt runs without a password. After each password failure
    // the archiver asks and one more line is read; end of input gives nullopt, which ends the
    // unpack with a PasswordError.
    std::optional<QString> password;
    Archiver::unpack(
        Location::local(args[0]), Location::local(args[1]), password,
        [](bool) -> std::optional<QString> {
            std::string line;
            if (!std::getline(std::cin, line))
                return std::nullopt;
            return QString::fromStdString(line);
        },
        context);
    return 0;
}
