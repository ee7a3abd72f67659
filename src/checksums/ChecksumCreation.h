#pragma once

#include "checksums/ChecksumAlgorithm.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class ChecksumReplaceAsker;
class TaskContext;

// What to make checksum files of, and how.
struct ChecksumRequest {
    QByteArray folder;       // the local folder of the items
    QList<QByteArray> items; // names in it
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::sha256;
    // One file for all (named `fileName`, in `folder`), or one beside every
    // file, named after it.
    bool onePerFile = false;
    QByteArray fileName;

    // Why `fileName` cannot be a file's name in `folder`; empty when it can.
    static QString nameProblem(const QByteArray& fileName);
    // "ITEM.sha256" for one item, else "FOLDER.sha256" after the folder.
    static QByteArray defaultFileName(const QByteArray& folder, const QList<QByteArray>& items,
                                      ChecksumAlgorithm algorithm);
};

// Makes the checksum files of a request: lists the files, hashes them on
// the engine's threads, then writes every checksum file through a
// temporary file (see ChecksumFileWriter). A file that could not be read is
// left out, with a line saying why; the file of the rest is still written.
namespace ChecksumCreation {
// One line per problem. Throws Cancelled; nothing is written then.
// `written` gets the paths (relative to the folder) of the files written.
QStringList perform(const ChecksumRequest& request, TaskContext& context,
                    ChecksumReplaceAsker& asker, int threads = 0,
                    QList<QByteArray>* written = nullptr);
} // namespace ChecksumCreation
