/*
 * Exercises a whole panel as the user sees it: cell texts, drawn colours, marks, folder sizes, the
 * gallery, path field, notice, tab bar, column widths and status line. The PanelTest cases build a
 * small tree on disk, open it and act through the controller or through key presses, then compare
 * what the model, the view or a grabbed pixel shows. Local navigation is checked at once, while
 * folder sizes, focus and changes made on disk arrive through the event loop and are waited for.
 * Two helpers read cell texts and text colours, and a set of palettes feeds the colour tests.
 */
#include "PanelFixture.h"
#include "Printers.h"

#include "panels/FolderSizeQueue.h"
#include "panels/PanelModel.h"
#include "panels/ui/FileCellDelegate.h"
#include "panels/ui/MarkColor.h"
#include "panels/ui/PanelTableView.h"
#include "platform/ui/ElidedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTest>
#include <QUrl>

namespace {
QString cell(PanelController& panel, int row, int column) {
    return panel.model()->index(row, column).data().toString();
}

// The text colour the table's delegate draws a cell with, in the table's state.
QColor drawnColor(PanelView& view, int row) {
    PanelTableView* table = view.tableView();
    auto* cells = static_cast<FileCellDelegate*>(table->itemDelegate());
    const QModelIndex index = view.controller()->model()->index(row, 0);
    // Rebuilds the option that a view hands its delegate when painting, so selection and focus
    // come from the live table and not from the caller.
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.widget = table;
    if (table->selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    if (table->hasFocus())
        option.state |= QStyle::State_HasFocus | QStyle::State_Active;
    return cells->textColor(index, option);
}
} // namespace

TEST_F(PanelTest, CellsShowBaseNameExtensionSizeAndDate) {
    // In these entries #2000 asks for a file of 2000 bytes and a trailing slash for a folder.
    tree.create({"archive.tar.gz#2000", "folder.d/", ".profile"});
    // touch reads the date as local time and the cell shows local time, so the result does not
    // depend on the time zone.
    ASSERT_EQ(
        ::system(("touch -d '2024-03-05 14:07' '" + tree.path("archive.tar.gz").toStdString() + "'")
                     .c_str()),
        0);
    open(tree.path());
    const int file = rowOf("archive.tar.gz");
    // Only the last suffix is split off, so .tar stays with the name; a folder keeps its dot and
    // has no extension.
    EXPECT_EQ(cell(*panel, file, PanelModel::nameColumn), QStringLiteral("archive.tar"));
    EXPECT_EQ(cell(*panel, file, PanelModel::extColumn), QStringLiteral("gz"));
    EXPECT_EQ(cell(*panel, file, PanelModel::sizeColumn), QStringLiteral("2 KB"));
    EXPECT_EQ(cell(*panel, file, PanelModel::dateColumn), QStringLiteral("2024-03-05 14:07"));
    const int folder = rowOf("folder.d");
    EXPECT_EQ(cell(*panel, folder, PanelModel::nameColumn), QStringLiteral("folder.d"));
    EXPECT_EQ(cell(*panel, folder, PanelModel::extColumn), QString());
    EXPECT_EQ(cell(*panel, folder, PanelModel::sizeColumn), QStringLiteral("<DIR>"));
    // Row 0 is "..", which has neither a size nor a date.
    EXPECT_EQ(cell(*panel, 0, PanelModel::sizeColumn), QString());
    EXPECT_EQ(cell(*panel, 0, PanelModel::dateColumn), QString());
}

TEST_F(PanelTest, MarkedRowsAreRedAndYellowOnTheFocusedCursorHiddenOnesSecondary) {
    tree.create({"a", "b", ".hidden"});
    open(tree.path());
    panel->setShowHidden(true);
    view->activateWindow();
    panel->focusTable();
    // Focus arrives with the window's activation, which the event loop delivers later; the cursor
    // colours below depend on it.
    ASSERT_TRUE(waitFor([&] { return view->tableView()->hasFocus(); }));
    const QPalette palette = view->tableView()->palette();
    const int a = rowOf("a");
    const int hidden = rowOf(".hidden");
    EXPECT_EQ(drawnColor(*view, a), palette.color(QPalette::Text));
    EXPECT_EQ(drawnColor(*view, hidden), palette.color(QPalette::PlaceholderText));

    panel->model()->toggleMark(a);
    panel->model()->toggleMark(hidden);
    EXPECT_EQ(drawnColor(*view, a), FileCellDelegate::markedColor());
    EXPECT_EQ(drawnColor(*view, hidden), FileCellDelegate::markedColor());
    panel->moveCursor(a);
    // The yellow, made readable on the cursor bar.
    EXPECT_EQ(drawnColor(*view, a), MarkColor::readableOn(FileCellDelegate::markedEmphasisedColor(),
                                                          palette.color(QPalette::Highlight)));
    // Plain highlighted text would be readable too but would not tell a marked name from an
    // unmarked one on the cursor.
    EXPECT_NE(drawnColor(*view, a), palette.color(QPalette::HighlightedText));
    panel->moveCursor(rowOf("b"));
    panel->model()->toggleMark(a);
    panel->model()->toggleMark(hidden);
    EXPECT_EQ(drawnColor(*view, a), palette.color(QPalette::Text));
    EXPECT_EQ(drawnColor(*view, hidden), palette.color(QPalette::PlaceholderText));
}

TEST_F(PanelTest, OddByteNamesAreListedMarkedAndCopiedUnchanged) {
    // Each name upsets a different step: E9 alone is not UTF-8, a newline splits lines, -rf looks
    // like an option, and %25 or # changes meaning if a path is treated as a URL without encoding,
    // where per%25cent would decode to per%cent.
    const QByteArray names[] = {QByteArray("caf\xe9-latin1"), QByteArray("line\nbreak"),
                                QByteArray("-rf"), QByteArray("per%25cent #1")};
    for (const QByteArray& name : names)
        tree.create(name.toStdString() + "=x");
    open(tree.path());
    for (const QByteArray& name : names) {
        const int row = panel->model()->rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        EXPECT_EQ(panel->model()->item(row).url.path(), tree.path(name));
    }
    const int latin1 = panel->model()->rowOf(names[0]);
    // Only the text shown replaces the bad byte with U+FFFD. Rows, marks and operations go by the
    // raw bytes, as two such names could look alike on screen.
    EXPECT_EQ(cell(*panel, latin1, PanelModel::nameColumn), QStringLiteral("caf\uFFFD-latin1"));
    panel->moveCursor(latin1);
    key(Qt::Key_Space);
    EXPECT_EQ(panel->model()->marks(), QSet<QByteArray>{names[0]});
    ASSERT_EQ(panel->operationItems().size(), 1);
    EXPECT_EQ(panel->operationItems()[0].name, names[0]);
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("1 marked")));

    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Lines of a URI list end in CR LF, so splitting at LF leaves a CR that the trim below
    // removes. The newline inside a name must not split an entry, so it has to be percent-encoded
    // there.
    const QList<QByteArray> lines = copied->data(QStringLiteral("text/uri-list")).split('\n');
    QSet<QByteArray> paths;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (!line.isEmpty())
            paths.insert(Location::fromUrl(QUrl::fromEncoded(line)).path());
    }
    QSet<QByteArray> expected;
    for (const QByteArray& name : names)
        expected.insert(tree.path(name));
    EXPECT_EQ(paths, expected);
}

TEST_F(PanelTest, CopyWithNothingToActOnLeavesTheClipboardAlone) {
    tree.create({"a"});
    open(tree.path());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Home puts the cursor on "..", and with no marks that leaves nothing to copy.
    key(Qt::Key_Home);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(PanelTest, MarkingAFolderMeasuresItAndTheSizeShowsWhenReady) {
    tree.create({"one/a#1000", "one/sub/b#500", "two/c#20", "link->one"});
    open(tree.path());
    const int one = rowOf("one");
    EXPECT_EQ(cell(*panel, one, PanelModel::sizeColumn), QStringLiteral("<DIR>"));
    panel->moveCursor(one);
    key(Qt::Key_Space);
    // The walk goes below the first level: 1000 bytes in one/a and 500 in one/sub/b give 1500,
    // shown as 2 KB.
    ASSERT_TRUE(waitFor(
        [&] { return cell(*panel, one, PanelModel::sizeColumn) == QStringLiteral("2 KB"); }));
    EXPECT_EQ(panel->statusText(), QStringLiteral("1 marked \u2014 2 KB"));
    // Unmarking does not measure again; other folders stay unmeasured, links too.
    panel->moveCursor(one);
    // Space also moves the cursor down a row, so it had to return to "one" for this press to
    // remove the mark.
    key(Qt::Key_Space);
    panel->calculateSizes(panel->model()->allItems());
    ASSERT_TRUE(waitFor([&] {
        return cell(*panel, rowOf("two"), PanelModel::sizeColumn) == QStringLiteral("20 bytes");
    }));
    // The link was among the items passed in, so leaving it out is up to the measuring and not to
    // the caller.
    EXPECT_FALSE(panel->model()->folderSizes().contains("link"));
}

TEST_F(PanelTest, MarkingSeveralFoldersAddsEachSizeToTheTotal) {
    tree.create({"a/x#1000", "b/y#2000", "c/z#3000", "d/w#4000"});
    open(tree.path());
    panel->moveCursor(rowOf("a"));
    // Each press marks a row and steps down, so three presses take a, b and c and leave d
    // unmeasured.
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return panel->model()->folderSizes().size() == 3; }));
    EXPECT_EQ(panel->model()->folderSizes(),
              (QHash<QByteArray, qint64>{{"a", 1000}, {"b", 2000}, {"c", 3000}}));
    EXPECT_EQ(panel->statusText(), QStringLiteral("3 marked \u2014 6 KB"));
    EXPECT_EQ(cell(*panel, rowOf("d"), PanelModel::sizeColumn), QStringLiteral("<DIR>"));
    // A reload keeps the sizes; only a change of folder forgets them.
    panel->reload();
    EXPECT_EQ(panel->model()->folderSizes().size(), 3);
}

TEST_F(PanelTest, LeavingAFolderDropsItsPendingSizes) {
    for (int i = 0; i < 20; ++i)
        tree.create("old/d" + std::to_string(i) + "/f#100");
    // The new folder has a d0 as well. Sizes are kept by name, so a late result for old/d0 would
    // show up on this one.
    tree.create({"new/d0/"});
    open(tree.path("old"));
    panel->calculateSizes(panel->model()->allItems());
    panel->navigate(Location::local(tree.path("new")));
    // Whatever was measured for the old folder has been delivered by now.
    panel->findChild<FolderSizeQueue*>()->waitForIdle();
    // Results may still sit in the event queue once the measuring is idle; without this the map
    // could be empty merely because nothing had been delivered.
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->model()->folderSizes().isEmpty());
    EXPECT_EQ(cell(*panel, rowOf("d0"), PanelModel::sizeColumn), QStringLiteral("<DIR>"));
}

TEST_F(PanelTest, TheGalleryHoldsTheImagesOrTheMarkedOnes) {
    tree.create({"a.JPG", "b.heic", "c.png", "d.gif", "e.webp", "f.txt", "g.pdf"});
    open(tree.path());
    const auto names = [](const QList<FileItem>& items) {
        QStringList list;
        for (const FileItem& item : items)
            list.append(QString::fromUtf8(item.name));
        return list;
    };
    const QStringList all = strs({"a.JPG", "b.heic", "c.png", "d.gif", "e.webp"});
    panel->moveCursor(rowOf("f.txt"));
    EXPECT_EQ(names(panel->galleryItems()), all);
    panel->mark(QStringLiteral("b.* c.*"), true);
    panel->moveCursor(rowOf("b.heic"));
    EXPECT_EQ(names(panel->galleryItems()), (strs({"b.heic", "c.png"})));
    // The marks still stand, but f.txt is not one of them, so the gallery goes back to all images:
    // the cursor's row counts as well as the marks.
    panel->moveCursor(rowOf("f.txt"));
    EXPECT_EQ(names(panel->galleryItems()), all);
}

TEST_F(PanelTest, ThePathFieldOpensTypedFoldersAndEscapeRestoresIt) {
    tree.create({"sub/", "home-like/"});
    open(tree.path());
    QLineEdit* field = view->pathField();
    struct Case {
        QString typed;
        QByteArray expected;
    };
    // The cases depend on their order, since each starts in the folder the one before opened:
    // "../home-like/" climbs out of sub, which the blank input before it left in place.
    const Case cases[] = {
        {QStringLiteral("sub"), tree.path("sub")},
        {QStringLiteral("  "), tree.path("sub")},
        {QStringLiteral("../home-like/"), tree.path("home-like")},
        {QStringLiteral("~"), QFile::encodeName(QDir::homePath())},
        {QFile::decodeName(tree.path("sub")) + QStringLiteral("/./"), tree.path("sub")},
    };
    for (const Case& c : cases) {
        field->setText(c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(panel->currentURL().path(), c.expected) << c.typed.toStdString();
        // After each entry the field takes the panel's own form of the path, even where the typed
        // text was blank and the folder stayed the same.
        EXPECT_EQ(field->text(), panel->display(panel->currentURL()));
    }
    field->setFocus();
    field->setText(QStringLiteral("typed but abandoned"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), panel->display(panel->currentURL()));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PanelTest, AClimbOutOfADeletedFolderIsAnnouncedUntilThePanelMovesOn) {
    tree.create({"x/y/z/", "x/keep", "other/"});
    open(tree.path("x/y/z"));
    auto* notice = view->findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    // The parent goes too, so one step up is not enough: the panel has to climb past x/y to x, the
    // nearest folder still there.
    ASSERT_TRUE(QDir(QFile::decodeName(tree.path("x/y"))).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return panel->currentURL().path() == tree.path("x"); }));
    const QString said = QStringLiteral("\u201C") + QFile::decodeName(tree.path("x/y/z")) +
                         QStringLiteral("\u201D went away; showing \u201C") +
                         QFile::decodeName(tree.path("x")) + QStringLiteral("\u201D");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), said);
    EXPECT_TRUE(alerts.isEmpty());

    // A change in the folder now shown keeps it; going elsewhere ends it.
    tree.create("x/new");
    ASSERT_TRUE(waitFor([&] { return rowNames().contains(QStringLiteral("new")); }));
    EXPECT_EQ(notice->text(), said);
    EXPECT_TRUE(notice->isVisible());
    panel->navigate(Location::local(tree.path("other")));
    EXPECT_FALSE(notice->isVisible());
}

// The tab bar shows from two tabs on, each labelled with its folder's name,
// and follows Ctrl+Tab and Ctrl+Shift+Tab.
TEST_F(PanelTest, TheTabBarShowsFromTwoTabsAndFollowsTheSelectedOne) {
    tree.create({"one/", "two/", "three/x"});
    open(tree.path("one"));
    // isVisibleTo asks whether the bar would show if the view did, so the answer holds even while
    // the view is not on screen.
    EXPECT_FALSE(view->tabBar()->isVisibleTo(view.get()));
    panel->newTab();
    EXPECT_TRUE(view->tabBar()->isVisibleTo(view.get()));
    // A new tab is selected as it opens, so this moves the second tab and leaves the first at one.
    panel->navigate(Location::local(tree.path("two")));
    panel->newTab();
    panel->navigate(Location::local(tree.path("three")));
    EXPECT_EQ(view->tabBar()->tabText(2), QStringLiteral("three"));
    EXPECT_EQ(view->tabBar()->currentIndex(), 2);

    key(Qt::Key_Tab, Qt::ControlModifier); // next after the last is the first
    EXPECT_EQ(panel->tabIndex(), 0);
    EXPECT_EQ(view->tabBar()->currentIndex(), 0);
    // Qt reports Shift+Tab as Key_Backtab. From the first tab it wraps to the last, index 2.
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panel->tabIndex(), 2);
    EXPECT_EQ(view->tabBar()->currentIndex(), 2);

    panel->closeTab();
    panel->closeTab();
    EXPECT_EQ(panel->tabs().size(), 1);
    EXPECT_FALSE(view->tabBar()->isVisibleTo(view.get()));
}

namespace {
QPalette paletteOf(QColor window, QColor base, QColor alternate, QColor text, QColor highlight,
                   QColor highlightedText) {
    QPalette p(window);
    // Both groups get the same colours, so a test's result does not change with the window being
    // active or not.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, highlightedText);
    }
    return p;
}

struct NamedPalette {
    const char* name;
    QPalette palette;
};

// Light and dark palettes as desktops ship them.
QList<NamedPalette> palettes() {
    // TheInactivePanelsCursorIsAnOutlineNotABar takes the first entry by position and needs its
    // base, alternate and highlight colours to differ.
    return {
        {"light, white rows",
         paletteOf(QColor(0xEF, 0xEF, 0xEF), Qt::white, QColor(0xF7, 0xF7, 0xF7), Qt::black,
                   QColor(0x30, 0x8C, 0xC6), Qt::white)},
        {"light, grey alternate rows",
         paletteOf(QColor(0xEF, 0xF0, 0xF1), QColor(0xFC, 0xFC, 0xFC), QColor(0xE0, 0xE0, 0xE0),
                   QColor(0x23, 0x26, 0x27), QColor(0x3D, 0xAE, 0xE9), Qt::white)},
        {"dark, blue-grey rows",
         paletteOf(QColor(0x31, 0x36, 0x3B), QColor(0x23, 0x26, 0x29), QColor(0x2A, 0x2E, 0x32),
                   QColor(0xFC, 0xFC, 0xFC), QColor(0x3D, 0xAE, 0xE9), QColor(0xFC, 0xFC, 0xFC))},
        {"dark, grey rows",
         paletteOf(QColor(0x35, 0x35, 0x35), QColor(0x2D, 0x2D, 0x2D), QColor(0x45, 0x45, 0x45),
                   Qt::white, QColor(0x15, 0x53, 0x9E), Qt::white)},
        {"dark, red-brown rows",
         paletteOf(QColor(0x30, 0x20, 0x20), QColor(0x3A, 0x10, 0x10), QColor(0x60, 0x18, 0x18),
                   Qt::white, QColor(0x80, 0x80, 0x30), Qt::white)},
    };
}
} // namespace

TEST_F(PanelTest, MarkedTextIsReadableOnEveryRowColourOfLightAndDarkPalettes) {
    tree.create({"a", "b", "c"});
    open(tree.path());
    panel->markAll();
    // The cursor row is filled with the highlight colour only in the active panel, and the cursor
    // cases below expect that fill.
    panel->setActive(true);
    PanelTableView* table = view->tableView();
    auto* cells = static_cast<FileCellDelegate*>(table->itemDelegate());
    for (const NamedPalette& named : palettes()) {
        table->setPalette(named.palette);
        for (const bool alternate : {false, true}) {
            for (const bool cursor : {false, true}) {
                QStyleOptionViewItem option;
                // initFrom copies the table's palette, so the option has to be built after
                // setPalette.
                option.initFrom(table);
                option.widget = table;
                if (alternate)
                    option.features |= QStyleOptionViewItem::Alternate;
                if (cursor)
                    option.state |= QStyle::State_Selected;
                const QColor row = cells->rowColor(option);
                EXPECT_EQ(row, named.palette.color(cursor      ? QPalette::Highlight
                                                   : alternate ? QPalette::AlternateBase
                                                               : QPalette::Base));
                const QColor text = cells->textColor(panel->model()->index(rowOf("a"), 0), option);
                EXPECT_GE(MarkColor::contrast(text, row), MarkColor::minimumContrast)
                    << named.name << (alternate ? ", alternate row" : ", base row")
                    << (cursor ? ", cursor" : "") << ": " << text.name().toStdString() << " on "
                    << row.name().toStdString();
                // Still a colour, told apart from the grey or white of an unmarked name.
                EXPECT_GT(text.toHsl().hslSaturationF(), 0.5) << named.name;
            }
        }
    }
}

TEST(MarkColor, ContrastFollowsTheRelativeLuminanceFormula) {
    struct Row {
        QColor a;
        QColor b;
        double ratio;
    };
    // The ratio is (lighter + 0.05) / (darker + 0.05) over luminances from 0 to 1: white on black
    // gives 1.05 / 0.05 = 21, and a colour on itself gives 1.
    const Row rows[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(0xE0, 0x2B, 0x22), QColor(0x2D, 0x2D, 0x2D), 2.98},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(MarkColor::contrast(row.a, row.b), row.ratio, 0.01)
            << row.a.name().toStdString();
        EXPECT_NEAR(MarkColor::contrast(row.b, row.a), row.ratio, 0.01);
    }
    // A colour already readable is kept as it is.
    EXPECT_EQ(MarkColor::readableOn(QColor(0xE0, 0x2B, 0x22), Qt::white), QColor(0xE0, 0x2B, 0x22));
    // Otherwise it keeps its hue.
    const QColor lighter =
        MarkColor::readableOn(QColor(0xE0, 0x2B, 0x22), QColor(0x2D, 0x2D, 0x2D));
    // The red starts at 2.98 on this grey, and even black would reach only about 1.5, so it has to
    // get lighter. On white the same red has about 4.6, above the 4.5 required, and was kept.
    EXPECT_GE(MarkColor::contrast(lighter, QColor(0x2D, 0x2D, 0x2D)), 4.5);
    EXPECT_NEAR(lighter.hslHueF(), QColor(0xE0, 0x2B, 0x22).hslHueF(), 0.02);
}

TEST_F(PanelTest, TheInactivePanelsCursorIsAnOutlineNotABar) {
    tree.create({"a", "b"});
    open(tree.path());
    PanelTableView* table = view->tableView();
    table->setPalette(palettes()[0].palette);
    table->resize(600, 200);
    panel->moveCursor(rowOf("a"));
    // An empty cell of the cursor row (no extension), and its top edge.
    const QRect cellRect =
        table->visualRect(panel->model()->index(rowOf("a"), PanelModel::extColumn));
    const QPoint middle = cellRect.center();
    const QPoint edge(cellRect.center().x(), cellRect.top());
    const auto pixel = [&](QPoint at) {
        // visualRect counts in logical pixels and the grabbed image in device pixels, hence the
        // factor.
        return table->viewport()->grab().toImage().pixelColor(at * table->devicePixelRatioF());
    };
    const QColor highlight = table->palette().color(QPalette::Highlight);
    const QColor alternate = table->palette().color(QPalette::AlternateBase); // row 1 is odd

    panel->setActive(true);
    // With the focus gone, the bar can only come from the panel being active.
    table->clearFocus();
    EXPECT_EQ(pixel(middle), highlight) << "the active panel draws a bar";
    panel->setActive(false);
    EXPECT_EQ(pixel(middle), alternate) << "the other panel keeps the row colour";
    EXPECT_EQ(pixel(edge), highlight) << "under an outline";
    // b is row 2, after ".." and a, so its ground is the base colour.
    const QRect other = table->visualRect(panel->model()->index(rowOf("b"), PanelModel::extColumn));
    EXPECT_EQ(pixel(QPoint(other.center().x(), other.top())),
              table->palette().color(QPalette::Base))
        << "other rows have no outline";
}

// Only the name column takes up the table's width changes, and in a narrow
// panel (a scale factor of 2 halves the room) it keeps a readable width: the
// table scrolls sideways instead.
TEST_F(PanelTest, TheNameColumnTakesTheWidthButNeverShrinksPastReadable) {
    tree.create({"a-file-with-a-long-name.txt"});
    open(tree.path());
    PanelTableView* table = view->tableView();
    QHeaderView* header = table->horizontalHeader();
    const auto others = [&] {
        int sum = 0;
        // Starts at 1 because column 0 is the name, whose width is compared with what these leave.
        for (int c = 1; c < header->count(); ++c)
            sum += header->sectionSize(c);
        return sum;
    };
    const auto showAt = [&](int width) {
        view->resize(width, 300);
        view->show();
        // Resizes and the scroll bar's appearance settle in the event loop, so the widths are read
        // only after it has run.
        QCoreApplication::processEvents();
    };
    showAt(900);
    const int othersAtFirst = others();
    EXPECT_EQ(header->sectionSize(0), table->viewport()->width() - others());
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    showAt(600);
    EXPECT_EQ(others(), othersAtFirst) << "the other columns keep their widths";
    EXPECT_EQ(header->sectionSize(0), table->viewport()->width() - others());
    showAt(260);
    // 120 is the least width of the name column. At 260 the other columns leave less than that, so
    // the row is wider than the viewport and the scroll bar appears.
    EXPECT_EQ(header->sectionSize(0), 120);
    EXPECT_TRUE(table->horizontalScrollBar()->isVisible());
    // A column the user widens takes its room from the name.
    showAt(900);
    header->resizeSection(PanelModel::dateColumn, header->sectionSize(PanelModel::dateColumn) + 50);
    // The name column gives up the 50 pixels added to the date, so the columns still fill the
    // viewport exactly.
    EXPECT_EQ(header->sectionSize(0), table->viewport()->width() - others());
    view->hide();
}

// Under a larger desktop font the dates and the longest sizes still fit
// their columns instead of being cut to an ellipsis.
TEST(PanelColumns, DatesAndSizesFitTheirColumnsInALargerFont) {
    // The font belongs to the whole application, so it is put back at the end or later tests would
    // measure with the last size.
    const QFont saved = QApplication::font();
    for (const int points : {9, 14, 20}) {
        SCOPED_TRACE(points);
        QFont font = saved;
        font.setPointSize(points);
        QApplication::setFont(font);
        // Made after setFont in each pass, so its columns are set up under the font being tried.
        PanelView view(QStringLiteral("columns"));
        QHeaderView* header = view.tableView()->horizontalHeader();
        const QFontMetrics metrics(view.tableView()->font());
        const QString date = QDateTime(QDate(2028, 8, 28), QTime(20, 58))
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The text must fit with more than 4 pixels to spare, as a cell does not give its full
        // width to the text.
        EXPECT_GT(header->sectionSize(PanelModel::dateColumn), metrics.horizontalAdvance(date) + 4);
        for (const QString& size : {QStringLiteral("broken link"), QStringLiteral("999.99 GB")})
            EXPECT_GT(header->sectionSize(PanelModel::sizeColumn),
                      metrics.horizontalAdvance(size) + 4)
                << size.toStdString();
    }
    QApplication::setFont(saved);
}

// A status line too long for a narrow panel is shortened in the middle, so
// its start (the counts) and its end (the free space) both stay in view.
TEST_F(PanelTest, AStatusLineTooLongForThePanelIsShortenedInTheMiddle) {
    tree.create({"a", "b"});
    open(tree.path());
    auto* status = view->findChild<ElidedLabel*>(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    view->resize(900, 300);
    view->show();
    QCoreApplication::processEvents();
    const QString whole = panel->statusText();
    EXPECT_EQ(status->text(), whole);
    EXPECT_EQ(status->shownText(), whole);
    // Half of the text's own width forces a cut whatever the font, which a fixed number of pixels
    // would not.
    status->resize(status->fontMetrics().horizontalAdvance(whole) / 2, status->height());
    const QString shown = status->shownText();
    EXPECT_NE(shown, whole);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(shown.front(), whole.front());
    // A cut at the end would leave the ellipsis as the last character, so the matching last
    // character shows that the middle was taken.
    EXPECT_EQ(shown.back(), whole.back());
    EXPECT_EQ(status->text(), whole) << "the text itself stays whole";
    view->hide();
}
