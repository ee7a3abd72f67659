/*
 * Gives the archive tests helpers to write raw bytes, list a folder and make encrypted archives.
 */
#pragma once

#include "kit/TempTree.h"
#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QByteArrayList>

#include <fstream>
#include <string>

#include <dirent.h>

// The stream is a temporary, so the file is flushed and closed before the function returns.
// Existing content is replaced.
inline void writeBytes(const QByteArray& path, const QByteArray& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc)
        .write(bytes.constData(), bytes.size());
}

// Names in a folder, sorted, without "." and "..".
inline QByteArrayList namesIn(const QByteArray& folder) {
    QByteArrayList names;
    // A folder that cannot be opened gives an empty list, just like an empty folder.
    if (DIR* dir = opendir(folder.constData())) {
        while (const dirent* e = readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Makes an encrypted archive of `names` in `folder` with 7zz, the password
// on standard input like everywhere else.
inline void makeEncrypted(const QByteArray& archive, const QByteArray& folder,
                          const QByteArrayList& names, const QByteArray& password,
                          const char* type) {
    TaskContext context;
    QByteArrayList arguments = {"a", QByteArray("-t") + type, "-p", "-bso0", "-bsp0", archive};
    // This switch encrypts the file names as well and belongs to the 7z format.
    if (QByteArray(type) == "7z")
        arguments.append("-mhe=on");
    // Ends the switches, so a name starting with a dash is taken as a file.
    arguments.append("--");
    arguments.append(names);
    // The password goes in twice because 7zz asks for it again when it creates an archive.
    context.run("/usr/bin/7zz", arguments, {}, folder, password + '\n' + password + '\n');
}
