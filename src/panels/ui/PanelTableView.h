#pragma once

#include "panels/ui/PanelDragDrop.h"

#include <QTableView>

#include <optional>

class PanelController;
class QuickSearch;

// The file table of a panel. Keys go to the panel first (PanelKeys); what
// they leave goes to the table's own handling (arrows, and typed text to its
// QuickSearch). Select all marks instead of selecting, copy and paste act on files,
// and there is always exactly one selected row while the panel has rows (the
// panel's cursor row, which PanelView keeps selected). `panel` outlives the
// table.
class PanelTableView : public QTableView {
    Q_OBJECT
public:
    PanelTableView(PanelController& panel, QWidget* parent);

    // Rows that fit in the viewport, at least 1.
    int visibleRowCount() const;

    // Where a drop at `pos` (viewport coordinates) lands: on a row, or
    // between rows when it is within two pixels of a row's edge.
    PanelDragDrop::DropPoint dropPointAt(const QPoint& pos) const;

    // The name column takes up what the other columns leave, never less than
    // `width`; below that the table scrolls sideways.
    void setNameColumnMinimum(int width);

    void keyboardSearch(const QString& search) override;
    QuickSearch* quickSearch() const { return m_quickSearch; }
    void selectAll() override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Dragging rows out and dropping file locations in (PanelDragDrop decides).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void fitNameColumn();
    // Runs the window's command for a keypad key; false when it has none.
    bool triggerWindowKey(const QKeyEvent* event);

    PanelController& m_panel;
    QuickSearch* m_quickSearch;
    int m_nameMinimum = 0;
    std::optional<QPoint> m_pressPos;
    // The drop highlight: a row, the whole table (-1), or none.
    std::optional<int> m_dropHighlight;
};
