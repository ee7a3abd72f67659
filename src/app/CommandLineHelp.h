#pragma once

#include <QByteArray>

// What "--help" and "--version" print. The manual page is made from these two
// texts at build time (help2man), so the text here is the one place where the
// command line is described.
namespace CommandLineHelp {
QByteArray helpText();
QByteArray versionText();
} // namespace CommandLineHelp
