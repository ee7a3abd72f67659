#pragma once

#include "files/FileItem.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

class PanelViewController;

// Editing an item's name in its row, and carrying the rename out. One per
// panel (see of()). The edit ends with Return (rename, focus back to the
// table), Escape (no change, focus back to the table) or the focus moving
// elsewhere (rename, the focus stays where it went).
class InPlaceRename : public QObject {
    Q_OBJECT
public:
    // The panel's editor, made on first use.
    static InPlaceRename* of(PanelViewController* panel);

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
    explicit InPlaceRename(PanelViewController* panel);
    // `backToTable`: the edit ended with Return or Escape.
    void end(bool backToTable);
    void reloadSelecting(const QByteArray& name);

    PanelViewController* m_panel;
    QPointer<QLineEdit> m_editor;
    QString m_originalText;
    bool m_cancelled = false;
};
