#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

// Draws a panel's cells: marked rows in red (yellow on the cursor bar of the
// active panel), each made readable on its row's colour (MarkColor), hidden
// items in the secondary text colour, the type icon in the name column. The
// cursor is a bar in the active panel (or a focused table) and an outline in
// the other one. Icons are looked up in the theme when a row is first drawn
// and kept by type, so only visible rows ever cost an icon lookup.
//
// A symbolic link carries an arrow over the bottom-left corner of its type
// icon, the mark the desktop's file managers and the dual-panel managers
// put on links and shortcuts, so it reads as "this leads elsewhere" without
// taking a column or changing the name. A link that leads nowhere shows the
// "missing" icon (with the same arrow) and its name struck through.
class FileCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FileCellDelegate(QObject* parent = nullptr);

    static QColor markedColor();
    static QColor markedEmphasisedColor();

    // Whether the table belongs to the window's active panel.
    void setActivePanel(bool active);
    // The text colour of `index` as drawn with `option` (state and palette).
    QColor textColor(const QModelIndex& index, const QStyleOptionViewItem& option) const;
    // The colour under a cell: the cursor bar, or the base or alternate row colour.
    QColor rowColor(const QStyleOptionViewItem& option) const;
    // The icon for a list of theme names, best first (cached by the first name).
    QIcon icon(const QStringList& names) const;
    // The same icon with the link arrow over its bottom-left corner.
    QIcon linkIcon(const QStringList& names) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The thickness of the other panel's cursor outline, in pixels.
    static constexpr int outlineWidth = 2;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // The selected row is drawn as the cursor bar (not an outline).
    bool drawsCursorBar(const QStyleOptionViewItem& option) const;

    bool m_activePanel = false;
    mutable QHash<QString, QIcon> m_icons;
    mutable QHash<QString, QIcon> m_linkIcons;
};
