/*
 * Opens the receiving folder once and makes each link through that descriptor, collecting a line
 * of text for a failed call and going on with the next target.
 */
#include "files/SymbolicLinks.h"

#include "base/Error.h"
#include "base/UniqueFd.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

QStringList SymbolicLinks::make(const QList<Location>& targets, const Location& folder) {
    QStringList failures;
    const UniqueFd into(::open(folder.path().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!into.valid()) {
        failures << QStringLiteral("cannot open \u201C") + folder.displayPath() +
                        QStringLiteral("\u201D: ") + Error::posix(errno).description();
        return failures;
    }
    for (const Location& target : targets) {
        const QByteArray name = target.lastComponent();
        // The path is stored as text and need not lead anywhere; two targets with one last name
        // give one link and one EEXIST line.
        if (::symlinkat(target.path().constData(), into.get(), name.constData()) != 0)
            failures << QStringLiteral("cannot link \u201C") + QFile::decodeName(name) +
                            QStringLiteral("\u201D: ") + Error::posix(errno).description();
    }
    return failures;
}
