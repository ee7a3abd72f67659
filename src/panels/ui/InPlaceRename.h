#pragma once

#include "files/FileItem.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

class PanelController;
class PanelTableView;

// Editing an item's name in its row, and carrying the rename out. One per
// panel view (see of()). The edit ends with Return (rename, focus back to the
// table), Escape (no change, focus back to the table) or the focus moving
// elsewhere (rename, the focus stays where it went). Failures go to the
// panel's alert.
class InPlaceRename : public QObject {
    Q_OBJECT
public:
    // `panel` and `table` outlive the editor.
    InPlaceRename(PanelController& panel, PanelTableView* table, QObject* parent);

    // The editor of a panel view (its child), or null.
    static InPlaceRename* of(const QObject* view);

    // Starts editing the cursor item's name with its base name selected.
    // Nothing happens on the parent row or without a cursor. A server item
    // is renamed through the panel's delegate.
    void begin();
    bool isEditing() const { return m_editor != nullptr; }
    QLineEdit* editor() const { return m_editor; }

    // The local rename: fails instead of replacing an existing name.
    static void renameNoReplace(const QByteArray& from, const QByteArray& to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `backToTable`: the edit ended with Return or Escape.
    void end(bool backToTable);
    void reloadSelecting(const QByteArray& name);

    PanelController& m_panel;
    PanelTableView* m_table;
    QPointer<QLineEdit> m_editor;
    QString m_originalText;
    bool m_cancelled = false;
};
