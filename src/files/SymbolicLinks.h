#pragma once

#include "base/Location.h"

#include <QList>
#include <QStringList>

// Symbolic links made on request (a drop answered with "Link Here").
namespace SymbolicLinks {
// Makes in `folder` one link per target, named after the target's last name
// and holding its absolute path. Names are made relative to the folder's
// descriptor; an existing name is never replaced. One line per failure:
// "cannot link “NAME”: REASON", or one line when the folder cannot be opened.
QStringList make(const QList<Location>& targets, const Location& folder);
} // namespace SymbolicLinks
