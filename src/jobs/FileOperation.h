#pragma once

#include "base/Location.h"
#include "files/TransferEngine.h"
#include "jobs/JobCenter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <variant>

// Turns one local file operation into a job: its read and write footprint,
// and work that drives a TransferEngine and feeds the job's progress (bytes
// for copies and moves, items for removals).
class FileOperation {
public:
    // Copy or move sources to a target typed in the copy/move dialog.
    struct CopyInto {
        QList<Location> sources;
        Location target;
        bool targetHadTrailingSlash = false;
        bool move = false;
    };
    // Copy or move with destinations already known (paste, drop, unpacked items).
    struct Transfer {
        QList<TransferEngine::Pair> pairs;
        bool move = false;
    };
    // To the Trash, or deleted for good.
    struct Remove {
        QList<Location> locations;
        bool toTrash = true;
    };
    using Job = std::variant<CopyInto, Transfer, Remove>;

    struct Footprint {
        QList<Location> reads;
        QList<Location> writes;
    };

    // Starts the job through `center`. Returns false when the user declined
    // the overlap question. `completion` runs on the main thread when the job
    // has ended in any way (not when it was declined, nor for a waiting job
    // removed before it ran).
    static bool run(const Job& job, const QString& title, bool queued,
                    std::function<void()> completion = {}, JobCenter& center = JobCenter::shared());

    static Footprint footprint(const Job& job);

    // The job's work, on its own thread; returns the error lines, then the
    // warning lines. Conflicts are asked through `prompter` on the main thread.
    // `engineThreads` is the setting of that name (0: every core); `verify`
    // reads back and compares every file copied (VerifySetting).
    static QStringList work(const Job& job, TaskContext& context, Prompter* prompter,
                            int engineThreads = 0, bool verify = false);
};
