#include "panels/ArchiveBrowser.h"

#include "base/Error.h"
#include "panels/ArchiveCopy.h"
#include "panels/PanelLoader.h"
#include "tasks/TaskContext.h"

#include <QFile>

#include <memory>

namespace {
// Owns an unpacked copy until the panel takes it over: dropped on any path
// that does not end in the panel receiving it (cancelled, superseded, failed,
// panel gone), it deletes the copy.
class PendingCopy {
public:
    explicit PendingCopy(QByteArray root)
        : m_root(std::move(root)) {}
    ~PendingCopy() {
        if (!m_kept)
            ArchiveCopy::removeRoot(m_root);
    }
    // A second owner of the same root would delete the folder while the first still needs it.
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

    void keep() { m_kept = true; }

private:
    QByteArray m_root;
    bool m_kept = false;
};

bool isDismissal(const Error& error) {
    return error.domain() == Archiver::PasswordError::domainName &&
           error.code() == int(Archiver::PasswordError::notGiven);
}

QString cannotOpen(const QString& name) {
    return QStringLiteral("Cannot open \u201C") + name + QStringLiteral("\u201D");
}
} // namespace

namespace ArchiveBrowser {

void enter(PanelLoader& loader, const FileItem& archive, Archiver::Ask ask, Unpacked unpacked,
           Failed failed) {
    loader.cancelLoading();
    const Location source = archive.url.standardized();
    const QString name = QFile::decodeName(archive.name);
    QByteArray rootPath;
    try {
        rootPath = ArchiveCopy::newRoot(source.lastComponent());
    } catch (const Error& error) {
        // This user's private folder is refused (a link, or someone else's).
        failed(cannotOpen(name), error.description());
        return;
    }
    const Location root = Location::local(rootPath);
    auto copy = std::make_shared<PendingCopy>(rootPath);

    PanelLoader::Work work = [source, root, ask = std::move(ask), copy](TaskContext& context) {
        PanelLoader::Result result{root, {}, std::nullopt, false};
        try {
            ArchiveCopy::make(source, root, ask, context);
        } catch (const Error& error) {
            result.error = error;
        } catch (const Cancelled&) {
            result.cancelled = true;
        }
        return result;
    };
    // The completion runs only for the current, uncancelled request; every
    // other end drops it, and with it the last hold on the copy.
    PanelLoader::Completion done = [source, root, name, copy, unpacked = std::move(unpacked),
                                    failed = std::move(failed)](PanelLoader::Result result) {
        if (result.cancelled)
            return;
        if (result.error) {
            if (!isDismissal(*result.error))
                failed(cannotOpen(name), result.error->description());
            return;
        }
        copy->keep();
        unpacked(source, root);
    };
    loader.runInBackground(source, std::move(work), std::move(done));
}

} // namespace ArchiveBrowser
