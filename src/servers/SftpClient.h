#pragma once

#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QByteArrayList>

#include <functional>

#include <sys/types.h>

// One OpenSSH sftp client in batch mode that stays running for a whole job:
// each run writes its command lines to the client's standard input, followed
// by a local command with no effect ("lpwd"). The client echoes every line
// it reads before it carries it out, so the echo of that last line on
// standard output means the commands before it are done. In batch mode the
// client ends at the first command that fails, so a failure shows as its
// exit, with the server's answer on standard error; the next run starts a
// new client.
//
// Not thread-safe: one client belongs to one job on one thread.
class Error;

class SftpClient {
public:
    SftpClient(QByteArrayList arguments, TaskContext::Environment environment);
    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;
    // Ends the client by closing its input, as the end of a batch does.
    ~SftpClient();

    // Carries out `script` (whole lines, each ending in LF) and returns what
    // the client wrote on standard output for them, its echo lines included.
    // A failed command throws a "Wexlo" Error with the client's exit status
    // and its last lines of standard error, as a run of its own would; a
    // cancel stops the client and throws Cancelled. When a client that had
    // already carried out commands ends with the status of a lost
    // connection, the script is tried once more on a new client: the shared
    // connection it went through may have died, and a new client makes it
    // again.
    QByteArray run(const QByteArray& script, TaskContext& ctx);

    // Carries out several scripts in order without waiting for each before
    // writing the next, and calls `done` with each index as its script
    // completes: with null, or with the error of the script that failed. A
    // failed script ends the client, and the scripts after it are carried
    // out on a new one. Should `done` throw, the client is stopped at once
    // (scripts after that one may have begun) and the exception goes on.
    // `lastOutput`, when given, gets the output of each script as it
    // completes.
    void runEach(const QByteArrayList& scripts, TaskContext& ctx,
                 const std::function<void(qsizetype, const Error*)>& done,
                 QByteArray* lastOutput = nullptr);

    // The longest command line the client reads whole: it reads its input
    // into a buffer of 2048 bytes, and the rest of a longer line would be
    // read as a command of its own.
    static constexpr qsizetype longestLine = 2046;
    static bool fitsLine(const QByteArray& line) { return line.size() <= longestLine; }

    // Whether the client's exit status means its connection failed or was
    // lost: ssh's own 255, or the client killed by SIGPIPE when it wrote to
    // an ssh that had gone.
    static bool isConnectionLost(int status);

private:
    struct Outcome {
        qsizetype completed = 0; // scripts whose end marker came back
        int status = 0;          // exit status when not all came back
        QByteArray output;       // of the last completed script
        QByteArray errors;
    };

    void start(TaskContext& ctx);
    // Writes the scripts, each followed by its end marker, and reads until
    // every marker came back or the client ended; `completed` is called with
    // each script's index and output as its marker comes.
    Outcome attempt(const QByteArrayList& scripts, TaskContext& ctx,
                    const std::function<void(qsizetype, const QByteArray&)>& completed);
    static Error failure(const Outcome& outcome);
    // Closes the input, waits for the exit for a short while, then stops the
    // client's process group; returns the exit status.
    int stop(bool terminate);

    const QByteArrayList m_arguments;
    const TaskContext::Environment m_environment;
    pid_t m_pid = 0;
    int m_input = -1;
    int m_output = -1;
    int m_errors = -1;
    QByteArray m_pending; // standard output read past the last end marker
    bool m_used = false;  // a run has succeeded on this client
};
