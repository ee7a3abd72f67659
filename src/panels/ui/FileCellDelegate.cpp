/*
 * Draws the cells of a file panel, with colours for marked and hidden files, a cursor row and
 * icons that carry a link mark. paint() chooses between a filled cursor bar and an outline, then
 * leaves the cell to the base class, which calls back into initStyleOption() for colours, font and
 * icon. Row colour, text colour and painting share the test in drawsCursorBar(), so they agree on
 * which kind of cursor a row has. Icons are resolved on first use and kept in two caches, one
 * plain and one with the link mark.
 */
#include "panels/ui/FileCellDelegate.h"

#include "panels/PanelModel.h"
#include "panels/ui/MarkColor.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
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

// A selected row gets the bar when its panel is the active one or its view has the focus; either
// is enough.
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
    // Marked is tested before hidden, so a hidden file that is marked shows the mark colour.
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
    // With the selected state cleared, drawsCursorBar() is false for this copy, so the background
    // and the text both get the colours of an ordinary row.
    plain.state &= ~QStyle::State_Selected;
    // The background goes first and the outline last, so that the text is not covered and the edge
    // lies on top of the cell.
    painter->fillRect(option.rect, rowColor(plain));
    QStyledItemDelegate::paint(painter, plain, index);
    painter->save();
    const QColor edge = option.palette.color(QPalette::Highlight);
    const QRect r = option.rect;
    painter->fillRect(QRect(r.left(), r.top(), r.width(), outlineWidth), edge);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With top 10, height 20
    // and an outline of 2, bottom() is 29 and the strip starts at 28, covering 28 and 29.
    painter->fillRect(QRect(r.left(), r.bottom() - outlineWidth + 1, r.width(), outlineWidth),
                      edge);
    // Each cell is painted separately, so only the first column draws the left edge and only the
    // last one the right. The cells together then form one frame around the row.
    if (index.column() == 0)
        painter->fillRect(QRect(r.left(), r.top(), outlineWidth, r.height()), edge);
    if (index.model() && index.column() == index.model()->columnCount() - 1)
        painter->fillRect(QRect(r.right() - outlineWidth + 1, r.top(), outlineWidth, r.height()),
                          edge);
    painter->restore();
}

// The names are in order of preference, and the first one the theme has is used. The cache key is
// the first name alone, so lists that start with the same name share one icon whatever follows it.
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
        const QString& first = names.first();
        const QStyle::StandardPixmap picture =
            first == QLatin1String("go-up")           ? QStyle::SP_FileDialogToParent
            : first == QLatin1String("folder")        ? QStyle::SP_DirIcon
            : first == QLatin1String("image-missing") ? QStyle::SP_MessageBoxCritical
                                                      : QStyle::SP_FileIcon;
        resolved = QApplication::style()->standardIcon(picture);
    }
    m_icons.insert(names.first(), resolved);
    return resolved;
}

namespace {
// The arrow drawn where the theme has no link emblem: white-edged, so it
// shows on light and dark icons alike.
void drawArrow(QPainter& painter, const QRectF& box) {
    // All points are fractions of the box, so the arrow scales with it. In a box of 10 by 10 at
    // the origin the shaft runs from (2, 8) to (7.5, 2.5), and the head has its corners at (9, 1),
    // (9, 6) and (4, 1).
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.2, box.bottom() - box.height() * 0.2);
    path.lineTo(box.right() - box.width() * 0.25, box.top() + box.height() * 0.25);
    QPainterPath head;
    head.moveTo(box.right() - box.width() * 0.1, box.top() + box.height() * 0.1);
    head.lineTo(box.right() - box.width() * 0.1, box.top() + box.height() * 0.6);
    head.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.1);
    head.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), box.width() * 0.15));
    painter.drawPath(path);
    painter.fillPath(head, QColor(0x20, 0x20, 0x20));
}
} // namespace

QIcon FileCellDelegate::linkIcon(const QStringList& names) const {
    if (names.isEmpty())
        return {};
    auto found = m_linkIcons.constFind(names.first());
    if (found != m_linkIcons.cend())
        return *found;
    const QIcon base = icon(names);
    const QIcon emblem = QIcon::hasThemeIcon(QStringLiteral("emblem-symbolic-link"))
                             ? QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"))
                             : QIcon();
    QIcon composed;
    // The sizes the panel draws at, for screens of scale 1 to 3.
    for (const int side : {16, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        base.paint(&painter, QRect(0, 0, side, side));
        // The mark covers five eighths of the side in the bottom left corner: 10 pixels of 16, 15
        // of 24, 20 of 32 and 30 of 48. At 16 it starts 6 pixels from the top.
        const int mark = side * 5 / 8;
        const QRect corner(0, side - mark, mark, mark);
        if (emblem.isNull())
            drawArrow(painter, corner);
        else
            emblem.paint(&painter, corner);
        // Painting has to be finished before the pixmap is copied into the icon.
        painter.end();
        composed.addPixmap(pixmap);
    }
    m_linkIcons.insert(names.first(), composed);
    return composed;
}

void FileCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    // The base class fills the option from the model first; run later, it could overwrite the
    // settings made below.
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor color = textColor(index, *option);
    // Both roles get the same colour, so the text looks the same whichever of them the style picks
    // for the row's state.
    option->palette.setColor(QPalette::Text, color);
    option->palette.setColor(QPalette::HighlightedText, color);
    if (index.column() == PanelModel::nameColumn) {
        const QStringList names = index.data(PanelModel::iconNameRole).toStringList();
        option->icon = index.data(PanelModel::symlinkRole).toBool() ? linkIcon(names) : icon(names);
        if (index.data(PanelModel::brokenLinkRole).toBool())
            option->font.setStrikeOut(true);
        // The style leaves room for an icon and draws it only with this flag, which the base class
        // sets only when the model itself supplies a decoration.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }
    // Cutting in the middle keeps both the start and the end of a long name visible.
    option->textElideMode = Qt::ElideMiddle;
}
