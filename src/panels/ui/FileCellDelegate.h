#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

// Draws a panel's cells: marked rows in red (yellow on the selected row of the
// focused table), hidden items in the secondary text colour, the type icon in
// the name column. Icons are looked up in the theme when a row is first drawn
// and kept by type, so only visible rows ever cost an icon lookup.
class FileCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FileCellDelegate(QObject* parent = nullptr);

    static QColor markedColor();
    static QColor markedEmphasisedColor();

    // The text colour of `index` as drawn with `option` (state and palette).
    QColor textColor(const QModelIndex& index, const QStyleOptionViewItem& option) const;
    // The icon for a list of theme names, best first (cached by the first name).
    QIcon icon(const QStringList& names) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    mutable QHash<QString, QIcon> m_icons;
};
