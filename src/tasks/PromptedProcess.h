#pragma once

#include "tasks/TaskContext.h"

// One program on a pseudo-terminal of our own, for tools that only read a
// password from a terminal. Standard output and standard error both go to the
// terminal and make up the transcript.
class PromptedProcess {
public:
    PromptedProcess(TaskContext& context, const QByteArray& executable,
                    const QByteArrayList& arguments);

    TaskContext::PromptedResult runToEnd(const QString& promptMarker, const QString& answer);

private:
    TaskContext& m_context;
    QByteArray m_executable;
    QByteArrayList m_arguments;
};
