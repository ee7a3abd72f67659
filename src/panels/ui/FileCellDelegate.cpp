#include "panels/ui/FileCellDelegate.h"

#include "panels/PanelModel.h"
#include "panels/ui/MarkColor.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

FileCellDelegate::FileCellDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

QColor FileCellDelegate::markedColor() {
    return QColor(0xE0, 0x2B, 0x22);
}

QColor FileCellDelegate::markedEmphasisedColor() {
    return QColor(0xFF, 0xD6, 0x0A);
}

void FileCellDelegate::setActivePanel(bool active) {
    m_activePanel = active;
}

bool FileCellDelegate::drawsCursorBar(const QStyleOptionViewItem& option) const {
    if (!(option.state & QStyle::State_Selected))
        return false;
    return m_activePanel || (option.widget && option.widget->hasFocus());
}

QColor FileCellDelegate::rowColor(const QStyleOptionViewItem& option) const {
    if (drawsCursorBar(option))
        return option.palette.color(QPalette::Highlight);
    return option.palette.color(option.features & QStyleOptionViewItem::Alternate
                                    ? QPalette::AlternateBase
                                    : QPalette::Base);
}

QColor FileCellDelegate::textColor(const QModelIndex& index,
                                   const QStyleOptionViewItem& option) const {
    const bool bar = drawsCursorBar(option);
    // The designed red (yellow on the cursor bar), moved just far enough in
    // lightness to stay readable on this row's colour in any palette.
    if (index.data(PanelModel::markedRole).toBool())
        return MarkColor::readableOn(bar ? markedEmphasisedColor() : markedColor(),
                                     rowColor(option));
    if (index.data(PanelModel::hiddenRole).toBool())
        return option.palette.color(QPalette::PlaceholderText);
    return option.palette.color(bar ? QPalette::HighlightedText : QPalette::Text);
}

void FileCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (!(option.state & QStyle::State_Selected) || drawsCursorBar(option)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The other panel's cursor: the row keeps its own colour under an
    // outline, so it never looks like the cursor that commands act on.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    painter->fillRect(option.rect, rowColor(plain));
    QStyledItemDelegate::paint(painter, plain, index);
    painter->save();
    const QColor edge = option.palette.color(QPalette::Highlight);
    const QRect r = option.rect;
    painter->fillRect(QRect(r.left(), r.top(), r.width(), outlineWidth), edge);
    painter->fillRect(QRect(r.left(), r.bottom() - outlineWidth + 1, r.width(), outlineWidth),
                      edge);
    if (index.column() == 0)
        painter->fillRect(QRect(r.left(), r.top(), outlineWidth, r.height()), edge);
    if (index.model() && index.column() == index.model()->columnCount() - 1)
        painter->fillRect(QRect(r.right() - outlineWidth + 1, r.top(), outlineWidth, r.height()),
                          edge);
    painter->restore();
}

QIcon FileCellDelegate::icon(const QStringList& names) const {
    if (names.isEmpty())
        return {};
    auto found = m_icons.constFind(names.first());
    if (found != m_icons.cend())
        return *found;
    QIcon resolved;
    for (const QString& name : names) {
        if (QIcon::hasThemeIcon(name)) {
            resolved = QIcon::fromTheme(name);
            break;
        }
    }
    if (resolved.isNull()) {
        // Without an icon theme (a bare session) the style's own icons serve.
        const bool folder = names.first() == QLatin1String("folder");
        const bool up = names.first() == QLatin1String("go-up");
        resolved = QApplication::style()->standardIcon(
            up ? QStyle::SP_FileDialogToParent
               : (folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    }
    m_icons.insert(names.first(), resolved);
    return resolved;
}

void FileCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor color = textColor(index, *option);
    option->palette.setColor(QPalette::Text, color);
    option->palette.setColor(QPalette::HighlightedText, color);
    if (index.column() == PanelModel::nameColumn) {
        option->icon = icon(index.data(PanelModel::iconNameRole).toStringList());
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }
    option->textElideMode = Qt::ElideMiddle;
}
