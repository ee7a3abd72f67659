#pragma once

#include "tasks/TaskContext.h"

#include <QByteArray>

// One program started with three pipes. Standard input is fed and both output
// pipes are drained in one poll loop while the program runs, so a program that
// writes a lot to either stream, or reads its input late, never blocks on a
// full pipe.
class ChildProcess {
public:
    struct Result {
        int status = 0;
        QByteArray standardOutput;
        QByteArray standardError;
    };

    ChildProcess(TaskContext& context, const QByteArray& executable,
                 const QByteArrayList& arguments, const TaskContext::Environment& environment,
                 const QByteArray& directory);

    // Launches, feeds `input` (end of input at once when absent), collects the
    // output and reaps. Launch failures throw the platform Error unchanged.
    Result runToEnd(const std::optional<QByteArray>& input);

    // The message of a failed run: the last three non-empty lines of standard
    // error, else "NAME failed (exit N)".
    static QString failureText(const QByteArray& executable, int status,
                               const QByteArray& standardError);

private:
    TaskContext& m_context;
    QByteArray m_executable;
    QByteArrayList m_arguments;
    TaskContext::Environment m_environment;
    QByteArray m_directory;
};
