// Member functions of PanelController (see its header).
// The panel's way between folders: navigate -> load -> show, history moves,
// going up out of folders and archives, opening the cursor item, entering
// archives, reloading and leaving a folder that went away.

#include "panels/PanelController.h"

#include "archives/Archiver.h"
#include "panels/ArchiveBrowser.h"
#include "panels/ArchiveCopy.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelLoader.h"
#include "panels/PanelModel.h"
#include "panels/PanelNotice.h"
#include "panels/PanelPathEntry.h"

#include <QFile>
#include <QPointer>

#include <algorithm>
#include <memory>

void PanelController::navigate(const Location& to, const std::optional<QByteArray>& select,
                               bool quiet, bool history, std::function<void(bool)> then) {
    const Location url = to.standardized();
    QPointer<PanelController> self(this);
    const int stream = ++m_stream;
    // The loader keeps copies of this function: the flag is shared by them.
    auto first = std::make_shared<bool>(true);
    auto arrived = [self, url, select, quiet, history, then, stream, first](PanelLoader::Result r,
                                                                            bool last) {
        if (!self)
            return;
        if (!*first) {
            if (self->m_streaming && self->m_stream == stream)
                self->listingContinued(std::move(r.items), r.cancelled || r.error, last);
            return;
        }
        *first = false;
        const bool ok = r.ok();
        if (ok) {
            self->show(url, std::move(r.items), select, history);
            if (!last)
                self->listingStarted(stream, select);
        } else if (!quiet && r.error) {
            self->alert(QStringLiteral("Cannot open \u201C") + self->display(url) +
                            QStringLiteral("\u201D"),
                        r.error->description());
        }
        if (then)
            then(ok);
    };
    m_loader->loadInBatches(url, std::move(arrived));
}

void PanelController::show(const Location& url, QList<FileItem> items,
                           const std::optional<QByteArray>& select, bool history) {
    // A notice tells why the panel came to the folder it shows; it goes when
    // the panel goes elsewhere (leaveVanished sets the next one after this).
    setNotice(QString());
    m_flat = false;
    m_streaming = false;
    m_awaitedCursor.reset();
    m_reloadPending = false;
    m_pendingListing.reset();
    m_model->clearMarks();
    dropFilterFor(url);
    // Takes effect with the rows (rebuild), which may be ordered on a worker.
    m_pendingListing = std::move(items);
    if (history && url != m_currentURL) {
        m_tabState.visited(m_currentURL);
    }
    // After the push, so that the folder just left is purged too when it lies
    // in a copy that is being deleted.
    leaveArchivesFor(url);
    m_currentURL = url;
    m_model->clearFolderSizes();
    m_sizeToken->cancelled = true;
    m_sizeToken = CancelToken::create();
    rebuild(select, 0);
    startWatching();
    updateTabs();
    saveState();
    Q_EMIT currentURLChanged(m_currentURL);
}

void PanelController::leaveArchivesFor(const Location& url) {
    m_archives.leaveFor(url, [this](const Location& root) {
        m_tabState.forget([&](const Location& l) { return root.contains(l); });
    });
}

void PanelController::goBack() {
    const std::optional<Location> target = m_tabState.takeBack();
    if (!target)
        return;
    const Location left = m_currentURL;
    QPointer<PanelController> self(this);
    navigate(*target, left.lastComponent(), false, false, [self, left](bool ok) {
        if (ok && self)
            self->m_tabState.appendForward(left);
    });
}

void PanelController::goForward() {
    const std::optional<Location> target = m_tabState.takeForward();
    if (!target)
        return;
    const Location left = m_currentURL;
    QPointer<PanelController> self(this);
    navigate(*target, std::nullopt, false, false, [self, left](bool ok) {
        if (ok && self)
            self->m_tabState.appendBack(left);
    });
}

void PanelController::goUp() {
    if (const std::optional<Location> source = m_archives.sourceAtTop(m_currentURL)) {
        navigate(source->parent(), source->lastComponent(), false, true);
        return;
    }
    if (isRoot())
        return;
    navigate(m_currentURL.parent(), m_currentURL.lastComponent(), false, true);
}

void PanelController::enterArchive(const FileItem& item) {
    QPointer<PanelController> self(this);
    const QString name = QFile::decodeName(item.name);
    // Asked on the main thread while the worker waits; the panel may have
    // gone by then.
    Archiver::Ask ask = [self, name](bool wrong) -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        return self->askArchivePassword(name, wrong);
    };
    // Both run only while the loader, a child of this panel, exists.
    ArchiveBrowser::enter(
        *m_loader, item, std::move(ask),
        [this](const Location& source, const Location& root) { enteredArchive(source, root); },
        [this](const QString& message, const QString& informative) {
            alert(message, informative);
        });
}

void PanelController::enteredArchive(const Location& source, const Location& root) {
    m_archives.entered(source, root);
    QPointer<PanelController> self(this);
    navigate(root, std::nullopt, false, true, [self, root](bool ok) {
        if (ok || !self)
            return;
        self->m_archives.enterFailed(root);
        ArchiveCopy::removeRoot(root.path());
    });
}

bool PanelController::isRoot() const {
    return m_currentURL.path() == "/" || m_currentURL.path().isEmpty();
}

void PanelController::openCursorItem() {
    const std::optional<FileItem> item = cursorItem();
    if (!item)
        return;
    if (item->isParent) {
        goUp();
        return;
    }
    if (item->isDirectory && !item->isPackage) {
        navigate(item->url, std::nullopt, false, true);
        return;
    }
    PanelDelegate* d = delegate();
    if (m_currentURL.isLocal()) {
        if (Archiver::isBrowsable(item->name))
            enterArchive(*item);
        else if (d)
            d->openWithDesktop(item->url);
    } else if (d) {
        d->openRemote(*item, QString());
    }
}

void PanelController::navigateTyped(const QString& text) {
    if (const std::optional<Location> target = PanelPathEntry::target(text, m_currentURL))
        navigate(*target, std::nullopt, false, true);
}

QString PanelController::display(const Location& url) const {
    return m_archives.display(url);
}

void PanelController::reload(const std::optional<QByteArray>& select) {
    if (m_streaming) {
        // Read again once the listing in progress ends.
        m_reloadPending = true;
        return;
    }
    if (m_flat) {
        reloadFlat(select);
        return;
    }
    const Location asked = m_currentURL;
    QPointer<PanelController> self(this);
    m_loader->load(asked, true, [self, asked, select](PanelLoader::Result r) {
        if (!self || !r.ok())
            return;
        if (r.location != asked) {
            self->leaveVanished(asked, r.location, std::move(r.items));
            return;
        }
        const int fallback = std::max(0, self->cursorRow());
        const std::optional<QByteArray> name = select ? select : self->cursorName();
        self->replaceListing(std::move(r.items), name, fallback);
    });
}

void PanelController::leaveVanished(const Location& gone, const Location& landed,
                                    QList<FileItem> items) {
    const std::optional<PanelOpenArchive> archive = m_archives.copyLeftBy(gone, landed);
    if (!archive) {
        const QString goneText = display(gone);
        show(landed, std::move(items), std::nullopt, true);
        setNotice(PanelNotice::folderWentAway(goneText, display(m_currentURL)));
        return;
    }
    // The archive's copy went away (removed by something outside the
    // program). What is left around it are temporary folders the user never
    // chose: go to the folder that holds the archive, cursor on it.
    const Location holder = archive->source.parent();
    const QByteArray archiveName = archive->source.lastComponent();
    const QString archiveText = display(archive->source);
    QPointer<PanelController> self(this);
    m_loader->load(holder, true, [self, holder, archiveName, archiveText](PanelLoader::Result r) {
        if (!self)
            return;
        if (!r.ok()) {
            if (r.error)
                self->alert(QStringLiteral("Cannot open \u201C") + self->display(holder) +
                                QStringLiteral("\u201D"),
                            r.error->description());
            return;
        }
        // The holder lay in the copy of an outer archive that went too.
        if (r.location != holder && self->m_archives.copyLeftBy(holder, r.location)) {
            self->leaveVanished(holder, r.location, std::move(r.items));
            return;
        }
        const std::optional<QByteArray> select =
            r.location == holder ? std::optional(archiveName) : std::nullopt;
        self->show(r.location, std::move(r.items), select, true);
        self->setNotice(
            PanelNotice::archiveCopyWentAway(archiveText, self->display(self->m_currentURL)));
    });
}

std::optional<FileItem> PanelController::parentRow() const {
    if (isRoot())
        return std::nullopt;
    FileItem parent;
    parent.url = m_currentURL.parent();
    parent.name = "..";
    parent.isDirectory = true;
    parent.isParent = true;
    return parent;
}
