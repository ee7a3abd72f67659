#pragma once

#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QByteArrayList>

// Runs a server client program through the task's runner. A program that is
// not installed becomes an error that names the Debian package to install,
// instead of a bare "No such file or directory".
namespace RemoteTool {

QByteArray run(TaskContext& ctx, const QByteArray& executable, const char* package,
               const QByteArrayList& arguments, const TaskContext::Environment& environment,
               const QByteArray& input);

} // namespace RemoteTool
