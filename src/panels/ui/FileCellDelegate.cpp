#include "panels/ui/FileCellDelegate.h"

#include "panels/PanelModel.h"

#include <QApplication>
#include <QStyle>

FileCellDelegate::FileCellDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

QColor FileCellDelegate::markedColor() {
    return QColor(0xE0, 0x2B, 0x22);
}

QColor FileCellDelegate::markedEmphasisedColor() {
    return QColor(0xFF, 0xD6, 0x0A);
}

QColor FileCellDelegate::textColor(const QModelIndex& index,
                                   const QStyleOptionViewItem& option) const {
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused =
        option.state & QStyle::State_Active &&
        (option.state & QStyle::State_HasFocus || (option.widget && option.widget->hasFocus()));
    if (index.data(PanelModel::markedRole).toBool())
        return selected && focused ? markedEmphasisedColor() : markedColor();
    if (index.data(PanelModel::hiddenRole).toBool())
        return option.palette.color(QPalette::PlaceholderText);
    return option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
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
