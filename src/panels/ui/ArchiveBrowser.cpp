#include "panels/ui/ArchiveBrowser.h"

#include "archives/Archiver.h"
#include "base/Error.h"
#include "base/PathNames.h"
#include "panels/ArchiveCopy.h"
#include "panels/PanelLoader.h"
#include "panels/ui/PanelViewController.h"
#include "tasks/TaskContext.h"

#include <QFile>
#include <QPointer>

#include <memory>

namespace {
// Owns an unpacked copy until the panel takes it over: dropped on any path
// that does not end in the panel showing it (cancelled, superseded, failed,
// panel gone), it deletes the copy.
class PendingCopy {
public:
    explicit PendingCopy(QByteArray root)
        : m_root(std::move(root)) {}
    ~PendingCopy() {
        if (!m_kept)
            ArchiveCopy::removeRoot(m_root);
    }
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
} // namespace

void ArchiveBrowser::enter(PanelViewController& panel, const FileItem& archive) {
    panel.cancelLoading();
    const Location source = archive.url.withPath(PathNames::standardized(archive.url.path()));
    const QString name = QFile::decodeName(archive.name);
    QByteArray rootPath;
    try {
        rootPath = ArchiveCopy::newRoot(source.lastComponent());
    } catch (const Error& error) {
        // This user's private folder is refused (a link, or someone else's).
        panel.alert(QStringLiteral("Cannot open \u201C") + name + QStringLiteral("\u201D"),
                    error.description());
        return;
    }
    const Location root = Location::local(rootPath);
    auto copy = std::make_shared<PendingCopy>(rootPath);

    QPointer<PanelViewController> self(&panel);
    Archiver::Ask ask = [self, name](bool wrong) -> std::optional<QString> {
        if (!self || !self->archivePassword)
            return std::nullopt;
        return self->archivePassword(name, wrong);
    };
    PanelLoader::Work work = [source, root, ask, copy](TaskContext& context) {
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
    PanelLoader::Completion done = [self, source, root, name,
                                    copy](PanelLoader::Result result) mutable {
        if (!self || result.cancelled)
            return;
        if (result.error) {
            if (!isDismissal(*result.error))
                self->alert(QStringLiteral("Cannot open \u201C") + name + QStringLiteral("\u201D"),
                            result.error->description());
            return;
        }
        copy->keep();
        self->m_archives.entered(source, root);
        self->navigate(root, std::nullopt, false, true, [self, root](bool ok) {
            if (ok || !self)
                return;
            self->m_archives.enterFailed(root);
            ArchiveCopy::removeRoot(root.path());
        });
    };
    panel.m_loader->runInBackground(source, std::move(work), std::move(done));
}
