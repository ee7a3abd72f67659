#pragma once

#include "base/Location.h"
#include "files/TransferEngine.h"
#include "jobs/Alert.h"
#include "tasks/TaskContext.h"

#include <QString>

// The transfer engine's conflict question for one job run. Asked on the
// job's thread; the alert is shown on the main thread while the worker waits.
// "Overwrite All", "Skip All" and "Overwrite Older" (replace only where the
// existing item is older) hold for the rest of this job only; "Keep Both"
// (the new item under the next free copy name) for this item only.
class ConflictAsker {
public:
    // `prompter` shows the alert (on the main thread); without one every
    // conflict cancels the job, since nobody can be asked.
    ConflictAsker(TaskContext& context, Prompter* prompter);

    TransferEngine::ConflictChoice ask(const Location& source, const Location& destination);

    // "folder" or the size, then ", " and the modification date ("?" when unknown).
    static QString describe(const Location& location);
    // The alert asked for one conflict.
    static Alert question(const Location& source, const Location& destination);

private:
    TaskContext& m_context;
    Prompter* m_prompter;
    bool m_overwriteAll = false;
    bool m_skipAll = false;
    bool m_overwriteOlder = false;
};
