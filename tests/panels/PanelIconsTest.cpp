/*
 * Checks the icons, tooltips and fonts that the table gives to files, folders and links. Two
 * routes are used: Cells asks the item delegate for the style option of a cell, and drawnIcon()
 * cuts the icon out of a grab of the visible table. The first gives names and flags, the second
 * shows what was really painted, such as the arrow over a link. Both need a panel that open() has
 * already shown.
 */
#include "PanelFixture.h"
#include "Printers.h"

#include "panels/PanelModel.h"
#include "panels/ui/FileCellDelegate.h"
#include "panels/ui/PanelTableView.h"
#include "platform/ui/IconTheme.h"

#include <QImage>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {
// The delegate's styled cell, as the table draws it.
class Cells : public FileCellDelegate {
public:
    // Makes the protected initStyleOption() reachable for a test. The table's state is copied in
    // first, and the widget is set because the delegate and style may consult it.
    QStyleOptionViewItem styled(QWidget* table, const QModelIndex& index) const {
        QStyleOptionViewItem option;
        option.initFrom(table);
        option.widget = table;
        initStyleOption(&option, index);
        return option;
    }
};

// The pixels of the name cell's icon as the table drew them.
QImage drawnIcon(PanelView& view, int row) {
    PanelTableView* table = view.tableView();
    const QModelIndex index = view.controller()->model()->index(row, PanelModel::nameColumn);
    QStyleOptionViewItem option = Cells().styled(table, index);
    // styled() leaves the rectangle of the whole table in the option. The cell's own is needed
    // before the style can say where the icon lies.
    option.rect = table->visualRect(index);
    const QRect icon =
        table->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, table);
    // The grab is in device pixels while the icon rectangle is in logical ones. At a ratio of 2,
    // an icon at (4, 10) of 16 by 16 is cut out at (8, 20) as 32 by 32.
    const qreal ratio = table->devicePixelRatioF();
    const QImage whole = table->viewport()->grab().toImage();
    return whole.copy(QRect((icon.topLeft() * ratio), icon.size() * ratio));
}

bool samePixels(const QImage& a, const QImage& b, const QRect& area) {
    // QRect's bottom() and right() are the last pixels inside the area, hence the inclusive
    // bounds. The area must lie within both images.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}
} // namespace

TEST_F(PanelTest, TypeIconsComeFromTheThemeOnADesktopThatSetsNone) {
    // The offscreen platform names no icon theme, as a bare X session does.
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"));
    // The premise of the test: if the desktop set a theme, the icons could come from there and the
    // fallback would go untested.
    ASSERT_FALSE(IconTheme::desktopSetsTheme());
    IconTheme::useFallbackWhenUnset();

    tree.create({"notes.txt=hi", "photo.png", "folder/"});
    open(tree.path());
    Cells cells;
    for (const char* name : {"notes.txt", "photo.png", "folder"}) {
        SCOPED_TRACE(name);
        const QModelIndex index = panel->model()->index(rowOf(name), PanelModel::nameColumn);
        const QIcon icon = cells.styled(view->tableView(), index).icon;
        EXPECT_FALSE(icon.isNull());
        // A theme icon, not the style's one picture for every file.
        EXPECT_FALSE(icon.name().isEmpty());
        // An icon can carry a name and still have no picture to draw, so the pixmap is checked as
        // well.
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    }
    const auto iconName = [&](const char* name) {
        return cells
            .styled(view->tableView(), panel->model()->index(rowOf(name), PanelModel::nameColumn))
            .icon.name();
    };
    EXPECT_NE(iconName("notes.txt"), iconName("photo.png")) << "each type its own icon";
    EXPECT_NE(iconName("notes.txt"), iconName("folder"));
}

TEST_F(PanelTest, LinksCarryAnArrowAndBrokenLinksShowAsBroken) {
    // "dangling.txt" points at nothing and "loop" at itself, so neither can be resolved and both
    // count as broken. "to-folder" resolves to a folder and shows <DIR> as its size.
    tree.create({"folder/", "file.txt=hello", "link.txt->file.txt", "dangling.txt->no-such-target",
                 "loop->loop", "to-folder->folder"});
    open(tree.path());
    PanelModel* model = panel->model();
    const auto data = [&](const char* name, int role, int column = PanelModel::nameColumn) {
        return model->index(rowOf(name), column).data(role);
    };
    struct Row {
        const char* name;
        bool link;
        bool broken;
    };
    for (const Row& row : {Row{"file.txt", false, false}, Row{"link.txt", true, false},
                           Row{"dangling.txt", true, true}, Row{"loop", true, true},
                           Row{"to-folder", true, false}, Row{"folder", false, false}}) {
        SCOPED_TRACE(row.name);
        // The two roles are separate: a broken link is still a link, so "loop" expects both to be
        // true.
        EXPECT_EQ(data(row.name, PanelModel::symlinkRole).toBool(), row.link);
        EXPECT_EQ(data(row.name, PanelModel::brokenLinkRole).toBool(), row.broken);
        const QString size = data(row.name, Qt::DisplayRole, PanelModel::sizeColumn).toString();
        if (row.broken)
            EXPECT_EQ(size, QStringLiteral("broken link")) << "not the length of its text";
        else
            EXPECT_NE(size, QStringLiteral("broken link"));
    }
    EXPECT_EQ(data("link.txt", Qt::ToolTipRole).toString(), QStringLiteral("link.txt → file.txt"));
    EXPECT_EQ(data("dangling.txt", Qt::ToolTipRole).toString(),
              QStringLiteral("dangling.txt → no-such-target (broken link)"));
    EXPECT_EQ(data("file.txt", Qt::ToolTipRole).toString(), QStringLiteral("file.txt"));
    EXPECT_EQ(data("to-folder", Qt::DisplayRole, PanelModel::sizeColumn).toString(),
              QStringLiteral("<DIR>"));

    // Drawn: one row colour everywhere, the cursor on the parent row.
    PanelTableView* table = view->tableView();
    QPalette palette = table->palette();
    // Neighbouring rows normally alternate in background, and the cursor row is highlighted.
    // Either would make the pixels around two equal icons differ, so both are taken out of the
    // rows compared.
    palette.setColor(QPalette::AlternateBase, palette.color(QPalette::Base));
    table->setPalette(palette);
    panel->moveCursor(0);
    const QImage file = drawnIcon(*view, rowOf("file.txt"));
    const QImage link = drawnIcon(*view, rowOf("link.txt"));
    const QImage broken = drawnIcon(*view, rowOf("dangling.txt"));
    // samePixels() reads both images at the same coordinates, so the sizes must agree before the
    // comparison.
    ASSERT_EQ(file.size(), link.size());
    ASSERT_FALSE(file.isNull());
    const int w = file.width();
    const int h = file.height();
    // For an icon of 16 by 16 this is the 8 by 8 quarter from (0, 8), where the arrow is expected.
    // The other area is the 4 by 4 corner from (12, 0), which the arrow must leave untouched.
    const QRect bottomLeft(0, h / 2, w / 2, h / 2);
    const QRect topRight(w * 3 / 4, 0, w / 4, h / 4);
    EXPECT_FALSE(samePixels(file, link, bottomLeft)) << "the arrow over the link's icon";
    EXPECT_TRUE(samePixels(file, link, topRight)) << "over the same type icon";
    EXPECT_FALSE(samePixels(file, broken, QRect(0, 0, w, h))) << "a broken link has its own icon";

    Cells cells;
    // Reads the font from the style option, so the strike-through is tested without comparing
    // drawn text.
    const auto struck = [&](const char* name) {
        return cells.styled(table, model->index(rowOf(name), PanelModel::nameColumn))
            .font.strikeOut();
    };
    EXPECT_TRUE(struck("dangling.txt"));
    EXPECT_FALSE(struck("link.txt"));
    EXPECT_FALSE(struck("file.txt"));
}
