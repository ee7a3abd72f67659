/*
 * Runs checksum creation or verification directly on the calling thread and turns the outcome into
 * an exit status: 1 if creation returned any error or any verified item is not ok.
 */
#include "ChecksumBench.h"

#include "checksums/ChecksumCreation.h"
#include "checksums/ChecksumReplaceAsker.h"
#include "checksums/ChecksumVerification.h"
#include "tasks/TaskContext.h"

#include <cstdio>

namespace ChecksumBench {

int run(const QByteArray& command, const QByteArrayList& args) {
    TaskContext context;
    if (command == "checksum-create" && args.size() >= 3) {
        ChecksumRequest request;
        request.folder = args[0];
        request.fileName = args[1];
        request.items = args.mid(2);
        ChecksumReplaceAsker asker(nullptr); // an existing file stays
        const QStringList errors = ChecksumCreation::perform(request, context, asker);
        for (const QString& error : errors)
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return errors.isEmpty() ? 0 : 1;
    }
    if (command == "checksum-verify" && args.size() == 1) {
        const ChecksumReport report = ChecksumVerification::perform(args[0], context);
        std::printf("%s\n", report.summary().toLocal8Bit().constData());
        // Comparing the two counts means a report without results also gives 0.
        return report.count(ChecksumReport::Verdict::ok) == report.results.size() ? 0 : 1;
    }
    // A known command with the wrong number of arguments ends here too, which leads main to its
    // usage text.
    return -1;
}

} // namespace ChecksumBench
