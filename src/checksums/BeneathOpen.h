#pragma once

#include <QByteArray>

// Opens `relative` inside the folder `root` without following any symbolic
// link and without leaving the folder's file system: a link swapped in for
// a folder while a walk runs cannot lead it elsewhere. Returns the
// descriptor, or -1 with errno set (ELOOP for a link, EXDEV for a mount).
// `flags` as for open; O_NOFOLLOW and O_CLOEXEC are added.
int openBeneath(int root, const QByteArray& relative, int flags);
