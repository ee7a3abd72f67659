// Stands in for the file manager: runs one program through the pipe runner
// ("pipe") or the pseudo-terminal runner ("pty") and waits for it, so that a
// test can kill this process in the middle of the run.
//   runner_host pipe|pty PROGRAM [ARGUMENTS...]
#include "base/Error.h"
#include "tasks/TaskContext.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    QByteArrayList arguments;
    for (int i = 3; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    TaskContext context;
    try {
        if (std::strcmp(argv[1], "pty") == 0)
            return context.runPrompted(argv[2], arguments, QStringLiteral("never asked"), {})
                .status;
        context.run(argv[2], arguments);
    } catch (const Error&) {
        return 1;
    }
    return 0;
}
