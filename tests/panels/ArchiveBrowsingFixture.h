#pragma once

#include "Printers.h"

#include "archives/ArchiveTestSupport.h"
#include "archives/Archiver.h"
#include "kit/TempTree.h"
#include "panels/PanelController.h"
#include "tasks/TaskContext.h"

#include <QFile>

#include <gtest/gtest.h>

// Private folders of opened archives that still exist.
inline QByteArrayList leftovers() {
    return namesIn(Archiver::temporaryFolder());
}

// Packs `names` of the tree's `folder` into the tree's `archive`.
inline void pack(TempTree& tree, const QByteArray& folder, const QByteArrayList& names,
                 const QByteArray& archive) {
    TaskContext context;
    Archiver::pack(names, Location::local(tree.path(folder)), Location::local(tree.path(archive)),
                   context);
}

// Browsing archives in a panel, with (Panel = PanelTest) or without
// (PanelControllerTest) its widgets.
template <class Panel>
class ArchiveBrowsingFixture : public Panel {
protected:
    // Return on `name` in the current folder.
    void openRow(const char* name) {
        const int row = this->rowOf(name);
        ASSERT_GE(row, 0) << name;
        this->panel->moveCursor(row);
        this->openAtCursor();
    }
    // Return on an archive, waiting until its copy is shown.
    void enter(const char* name) {
        const PanelController& shown = *this->panel;
        const qsizetype before = shown.openArchives().size();
        openRow(name);
        ASSERT_TRUE(waitFor([&] {
            return shown.openArchives().size() == before + 1 &&
                   shown.currentURL() == shown.openArchives().last().root;
        })) << name;
    }
    QString top() const { return QFile::decodeName(this->tree.path()); }
};
