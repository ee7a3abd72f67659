#include "panels/ui/InPlaceRename.h"

#include "base/Error.h"
#include "base/FileStatus.h"
#include "panels/PanelController.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelModel.h"
#include "panels/ServerFolders.h"
#include "panels/ui/PanelTableView.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

InPlaceRename::InPlaceRename(PanelController& panel, PanelTableView* table, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
    , m_table(table) {}

InPlaceRename* InPlaceRename::of(const QObject* view) {
    return view->findChild<InPlaceRename*>(QString(), Qt::FindDirectChildrenOnly);
}

void InPlaceRename::begin() {
    if (m_editor)
        return;
    const std::optional<FileItem> item = m_panel.cursorItem();
    if (!item || item->isParent)
        return;
    PanelTableView* table = m_table;
    const QModelIndex cell = m_panel.model()->index(m_panel.cursorRow(), 0);
    table->scrollTo(cell);

    m_panel.setRenaming(item);
    m_cancelled = false;
    // The name in its own folder: a row of the flat view is named by its
    // path below the panel's folder, and only the last part is renamed.
    FileItem own = *item;
    own.name = item->url.lastComponent();
    m_originalText = QString::fromUtf8(own.name);

    auto* editor = new QLineEdit(table->viewport());
    editor->setObjectName(QStringLiteral("renameField"));
    editor->setGeometry(table->visualRect(cell));
    editor->setText(m_originalText);
    editor->installEventFilter(this);
    m_editor = editor;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    // The extension stays unselected, so typing replaces only the base name.
    editor->setSelection(0, int(QString::fromUtf8(own.baseName()).size()));
}

bool InPlaceRename::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_editor)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            m_cancelled = true;
            end(true);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            end(true);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        end(false);
    }
    return QObject::eventFilter(watched, event);
}

void InPlaceRename::reloadSelecting(const QByteArray& name) {
    if (!m_panel.isLoading())
        m_panel.reload(name);
}

void InPlaceRename::end(bool backToTable) {
    const std::optional<FileItem> item = m_panel.renaming();
    QLineEdit* editor = m_editor;
    if (!editor || !item)
        return;
    // Taken first: an alert below moves the focus and must not end the edit twice.
    m_editor = nullptr;
    m_panel.setRenaming(std::nullopt);
    const QString text = editor->text().trimmed();
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();

    if (m_cancelled || text.isEmpty() || text == m_originalText) {
        reloadSelecting(item->name);
    } else if (text.contains(QLatin1Char('/'))) {
        m_panel.alert(QStringLiteral("Rename failed"),
                      QStringLiteral("A name cannot contain \u201C/\u201D. Use F6 to move."));
        reloadSelecting(item->name);
    } else {
        const QByteArray newName = QFile::encodeName(text);
        try {
            // Beside the item itself: the panel's folder cannot have changed
            // while the field had the focus, but the item's own folder is
            // certain.
            const Location target = item->url.parent().appending(newName);
            if (item->url.isLocal())
                renameNoReplace(item->url.path(), target.path());
            else if (PanelDelegate* delegate = m_panel.delegate())
                delegate->renameRemote(item->url, target);
            else
                throw ServerFolders::notConnected();
            const QByteArray& row = item->name;
            reloadSelecting(row.left(row.size() - item->url.lastComponent().size()) + newName);
        } catch (const Cancelled&) {
            reloadSelecting(item->name);
        } catch (const Error& error) {
            m_panel.alert(QStringLiteral("Rename failed"), error.description());
            reloadSelecting(item->name);
        }
    }
    m_cancelled = false;
    if (backToTable)
        m_table->setFocus(Qt::OtherFocusReason);
}

void InPlaceRename::renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        throw Error::posix(errno);
    // A file system without the no-replace flag: check first (a race with
    // another program is then possible, as with any file manager there).
    if (FileStatus::exists(to))
        throw Error::posix(EEXIST);
    if (::rename(from.constData(), to.constData()) != 0)
        throw Error::posix(errno);
}
