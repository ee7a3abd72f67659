#include "jobs/FileOperation.h"

#include "base/Error.h"
#include "files/EngineThreads.h"
#include "files/StaleTemporaries.h"
#include "jobs/ConflictAsker.h"
#include "settings/Preferences.h"
#include "settings/VerifySetting.h"

namespace {

// Moves write their sources (they disappear), copies only read them.
FileOperation::Footprint fromPairs(const QList<Location>& sources,
                                   const QList<Location>& destinations, bool move) {
    FileOperation::Footprint footprint;
    if (move)
        footprint.writes = sources + destinations;
    else {
        footprint.reads = sources;
        footprint.writes = destinations;
    }
    return footprint;
}

// Leftovers of a killed copy in the folders this one writes into go first.
void removeStaleTemporaries(const QList<TransferEngine::Pair>& pairs) {
    QList<Location> destinations;
    for (const TransferEngine::Pair& pair : pairs)
        destinations.append(pair.destination);
    StaleTemporaries::removeBeside(destinations);
}

} // namespace

// Worked out from the job alone, without touching the disk. For one source without a trailing
// slash the target itself is listed: a.txt to /dst gives /dst, even where plan() later finds a
// folder there and picks /dst/a.txt.
FileOperation::Footprint FileOperation::footprint(const Job& job) {
    if (const auto* copy = std::get_if<CopyInto>(&job)) {
        QList<Location> destinations;
        if (copy->sources.size() == 1 && !copy->targetHadTrailingSlash)
            destinations.append(copy->target);
        else
            for (const Location& source : copy->sources)
                destinations.append(copy->target.appending(source.lastComponent()));
        return fromPairs(copy->sources, destinations, copy->move);
    }
    if (const auto* transfer = std::get_if<Transfer>(&job)) {
        QList<Location> sources;
        QList<Location> destinations;
        for (const TransferEngine::Pair& pair : transfer->pairs) {
            sources.append(pair.source);
            destinations.append(pair.destination);
        }
        return fromPairs(sources, destinations, transfer->move);
    }
    // A removal has no reads; its locations are all writes.
    return {{}, std::get<Remove>(job).locations};
}

QStringList FileOperation::work(const Job& job, TaskContext& context, Prompter* prompter,
                                int engineThreads, bool verify) {
    TransferEngine engine;
    engine.threads = EngineThreads::forSetting(engineThreads);
    engine.verify = verify;
    ConflictAsker asker(context, prompter);
    const bool countsItems = std::holds_alternative<Remove>(job);
    // The engine asks after every chunk and every entry, from each of its
    // workers: there a paused job waits.
    engine.isCancelled = [&context] { return context.checkpoint(); };
    engine.onConflict = [&asker, &context](const Location& source, const Location& destination) {
        // The rate and the time left are of the copying, not of the user
        // reading the question.
        const OperationProgress::Pause waiting(context.progress);
        return asker.ask(source, destination);
    };
    engine.onProgress = [&context, countsItems](const Location& current, qint64 done,
                                                qint64 total) {
        context.progress.setCurrent(current.displayPath());
        if (countsItems) {
            context.progress.setTotals(std::nullopt, total);
            context.progress.setItemsDone(done);
        } else {
            context.progress.setTotals(total, std::nullopt);
            context.progress.setBytesDone(done);
        }
    };

    if (const auto* copy = std::get_if<CopyInto>(&job)) {
        context.status(QStringLiteral("Preparing\u2026"));
        QList<TransferEngine::Pair> pairs;
        try {
            pairs = TransferEngine::plan(copy->sources, copy->target, copy->targetHadTrailingSlash);
        } catch (const Error& e) {
            return {e.description()};
        }
        removeStaleTemporaries(pairs);
        engine.transfer(pairs, copy->move);
    } else if (const auto* transfer = std::get_if<Transfer>(&job)) {
        removeStaleTemporaries(transfer->pairs);
        engine.transfer(transfer->pairs, transfer->move);
    } else {
        const Remove& remove = std::get<Remove>(job);
        engine.remove(remove.locations, remove.toTrash);
    }
    return engine.errors + engine.warnings();
}

bool FileOperation::run(const Job& job, const QString& title, bool queued,
                        std::function<void()> completion, JobCenter& center) {
    const Footprint fp = footprint(job);
    Prompter* prompter = center.prompter();
    // Read here: the store belongs to the main thread.
    const int threads = Preferences::standard().value(QStringLiteral("engineThreads")).toInt();
    const bool verify = VerifySetting::isOn(Preferences::standard());
    return center.start(
        title, fp.reads, fp.writes, queued,
        [job, prompter, threads, verify](TaskContext& context) {
            return work(job, context, prompter, threads, verify);
        },
        [completion = std::move(completion)](bool) {
            if (completion)
                completion();
        });
}
