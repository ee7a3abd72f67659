/*
 * Runs the making and the checking of checksum files as jobs of the job center. Each start
 * function collects what the work needs before it calls the center, then passes two closures: one
 * does the work, the other hands on the result. The two share that result through a shared
 * pointer, so it outlives the call that started the job and can be read however the work ended.
 */
#include "checksums/ChecksumJobs.h"

#include "checksums/ChecksumReplaceAsker.h"
#include "checksums/ChecksumVerification.h"
#include "files/EngineThreads.h"
#include "jobs/JobCenter.h"
#include "settings/EngineSetting.h"
#include "settings/Preferences.h"

#include <sys/stat.h>

#include <memory>

namespace {

QString quoted(const QByteArray& name) {
    return QStringLiteral("\u201C") + QString::fromUtf8(name) + QStringLiteral("\u201D");
}

// Read here, on the main thread, which owns the store.
int engineThreads() {
    return EngineThreads::forSetting(EngineSetting::threads(Preferences::standard()));
}

} // namespace

namespace ChecksumJobs {

QList<Location> creationWrites(const ChecksumRequest& request) {
    const Location folder = Location::local(request.folder);
    if (!request.onePerFile)
        return {folder.appending(request.fileName)};
    const QByteArray extension = '.' + ChecksumAlgorithms::extension(request.algorithm);
    QList<Location> writes;
    for (const QByteArray& item : request.items) {
        struct stat st;
        const Location location = folder.appending(item);
        // Inside a folder the new files lie beside the files they are for, so the whole folder is
        // claimed, while "a.txt" claims only "a.txt.sha256". lstat() does not follow links, so a
        // link to a folder counts as a file, as does an item it fails on.
        const bool isFolder = ::lstat(location.path().constData(), &st) == 0 && S_ISDIR(st.st_mode);
        writes << (isFolder ? location : folder.appending(item + extension));
    }
    return writes;
}

bool startCreation(JobCenter& center, const ChecksumRequest& request,
                   std::function<void(const QList<QByteArray>& written)> completion) {
    const Location folder = Location::local(request.folder);
    QList<Location> reads;
    for (const QByteArray& item : request.items)
        reads << folder.appending(item);
    const QString title = QStringLiteral("Creating checksums of ") +
                          (request.items.size() == 1
                               ? quoted(request.items.first())
                               : QString::number(request.items.size()) + QStringLiteral(" items"));
    // ChecksumCreation::perform() adds to this list as it goes, so paths written before an error
    // or a cancel are still there for `completion`.
    auto written = std::make_shared<QList<QByteArray>>();
    Prompter* prompter = center.prompter();
    const int threads = engineThreads();
    return center.start(
        title, reads, creationWrites(request), false,
        [request, written, prompter, threads](TaskContext& context) {
            ChecksumReplaceAsker asker(prompter);
            return ChecksumCreation::perform(request, context, asker, threads, written.get());
        },
        [written, completion = std::move(completion)](bool) {
            if (completion)
                completion(*written);
        });
}

bool startVerification(JobCenter& center, const Location& checksumFile,
                       std::function<void(const std::optional<ChecksumReport>&)> completion) {
    // Stays none unless ChecksumVerification::perform() returns: an exception leaves the work
    // before the assignment.
    auto report = std::make_shared<std::optional<ChecksumReport>>();
    const int threads = engineThreads();
    const QByteArray path = checksumFile.path();
    return center.start(
        QStringLiteral("Verifying ") + quoted(checksumFile.lastComponent()),
        {checksumFile.parent()}, {}, false,
        [report, path, threads](TaskContext& context) {
            *report = ChecksumVerification::perform(path, context, threads);
            // What the check found travels in the report, so there are no error lines to return
            // here.
            return QStringList();
        },
        [report, completion = std::move(completion)](bool) {
            if (completion)
                completion(*report);
        });
}

} // namespace ChecksumJobs
