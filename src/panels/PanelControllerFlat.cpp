// Member functions of PanelController (see its header).
// The flat view: the whole tree below the folder as the panel's rows.

#include "panels/PanelController.h"

#include "base/Error.h"
#include "panels/FlatListing.h"
#include "panels/PanelLoader.h"
#include "panels/PanelModel.h"
#include "tasks/TaskContext.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace {
// The worker's share of the walk; holding the listing keeps it alive until
// the worker is done with it.
PanelLoader::Reader readerOf(const std::shared_ptr<FlatListing>& listing) {
    return
        [listing](QList<FileItem>& items, qsizetype limit) { return listing->read(items, limit); };
}
} // namespace

bool PanelController::canShowFlat() const {
    return m_currentURL.isLocal() && !isInsideArchive();
}

void PanelController::toggleFlat() {
    if (!m_flat) {
        if (canShowFlat())
            showFlat();
        return;
    }
    // Back to the folder's own list, the cursor on the entry of the folder
    // that holds the file it was on.
    std::optional<QByteArray> select;
    if (const std::optional<FileItem> item = cursorItem(); item && !item->isParent)
        select = item->name.left(item->name.indexOf('/'));
    navigate(m_currentURL, select, false, false);
}

void PanelController::showFlat() {
    const Location folder = m_currentURL;
    std::shared_ptr<FlatListing> listing;
    try {
        listing = std::make_shared<FlatListing>(folder.path());
    } catch (const Error& e) {
        alert(QStringLiteral("Cannot open \u201C") + display(folder) + QStringLiteral("\u201D"),
              e.description());
        return;
    }
    const int stream = ++m_stream;
    QPointer<PanelController> self(this);
    m_loader->readInBatches(
        folder, readerOf(listing), [self, stream, listing](PanelLoader::Result r, bool last) {
            if (!self || !self->m_streaming || self->m_stream != stream)
                return;
            // Only a walk that ended by itself is done with the listing; a
            // cancelled one may still be running on its worker.
            const bool walked = last && !r.cancelled && !r.error;
            self->listingContinued(std::move(r.items), r.cancelled || r.error.has_value(), last);
            if (walked && !listing->unread().isEmpty())
                self->setNotice(FlatListing::notice(listing->unread()));
        });
    // Every row comes from the worker: the panel turns flat at once and
    // fills as they arrive.
    show(folder, {}, std::nullopt, false);
    m_flat = true;
    listingStarted(stream, std::nullopt);
    updateStatus();
}

void PanelController::reloadFlat(const std::optional<QByteArray>& select) {
    const Location asked = m_currentURL;
    std::shared_ptr<FlatListing> listing;
    try {
        listing = std::make_shared<FlatListing>(asked.path());
    } catch (const Error&) {
        // Gone or shut: the folder's own reload knows where to go from here.
        m_flat = false;
        reload(select);
        return;
    }
    QPointer<PanelController> self(this);
    m_loader->runInBackground(
        asked,
        [listing, asked](TaskContext& context) {
            PanelLoader::Result r{asked, {}, std::nullopt, false};
            try {
                while (listing->read(r.items, 256))
                    context.checkCancelled();
            } catch (const Error& e) {
                r.error = e;
            } catch (const Cancelled&) {
                r.cancelled = true;
            }
            return r;
        },
        [self, asked, select, listing](PanelLoader::Result r) {
            if (!self || !self->m_flat || self->m_currentURL != asked || !r.ok())
                return; // a walk that failed keeps the rows shown
            const int fallback = std::max(0, self->cursorRow());
            const std::optional<QByteArray> name = select ? select : self->cursorName();
            self->replaceListing(std::move(r.items), name, fallback);
            self->setNotice(FlatListing::notice(listing->unread()));
        });
}
