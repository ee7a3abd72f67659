/*
 * Checks where the bar and its drop-down stand and what they paint, by grabbing the widgets into
 * images and reading pixels. Fills are sampled at a point clear of the text, and text colours are
 * found by inkOf within an area; near then compares either with the expected colour. Key presses
 * and mouse moves change the state between grabs, so an image shows only the state at the moment
 * it was taken.
 */
#include "MenuBarFixture.h"
#include "ScriptedHost.h"
#include "menubar/DropDownGeometry.h"
#include "menubar/ui/DropDownView.h"
#include "menubar/ui/DropPanel.h"
#include "menubar/ui/MenuBarColors.h"
#include "menubar/ui/MenuBarMetrics.h"
#include "menubar/ui/MenuBarView.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <cmath>

namespace {
using Mode = MenuBarModel::Mode;
using Open = MenuBarModel::Open;

// The index of the Configuration title in the bar, the menu that Alt+O opens.
constexpr int configurationMenu = 5;

// Compares channel by channel, ignoring alpha. The tests ask for 3 on flat fills and allow 40 on
// text, whose smoothed edges may never reach the full colour.
bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Blends a translucent colour onto an opaque one, as painting would: black at alpha 0.1 over white
// gives 0.9 in each channel. The alpha of `bottom` is not used.
QColor over(QColor top, QColor bottom) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The darkest (or, on a dark face, lightest) pixel of an area: where a
// glyph's stem covers a whole pixel, the text colour itself.
QColor inkOf(const QImage& image, const QRect& area, QColor face) {
    QColor ink = face;
    // Starting below zero lets the first pixel replace the face colour; an empty area returns the
    // face itself. Distance is in lightness alone, so ink of another hue but equal lightness would
    // go unnoticed.
    int best = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.lightness() - face.lightness());
            if (distance > best) {
                best = distance;
                ink = pixel;
            }
        }
    }
    return ink;
}

class MenuBarDrawingTest : public MenuBarWindowTest {
protected:
    // Each call renders the widget anew, so it must come after the input whose effect is to be
    // seen.
    QImage stripImage() const { return bar().view()->grab().toImage(); }
    QImage dropDownImage() const { return bar().dropView()->grab().toImage(); }
    MenuBarColors colors() const { return MenuBarColors::of(bar().view()->palette()); }
    QColor face() const {
        // The Active group is named outright, so the colour does not depend on whether the window
        // is active at that moment.
        return bar().view()->palette().color(QPalette::Active, QPalette::Window);
    }
};
} // namespace

TEST_F(MenuBarDrawingTest, TitleGeometry) {
    const QFontMetricsF metrics(MenuBarMetrics::font());
    const QRect files = bar().view()->titleRect(0);
    EXPECT_EQ(files.topLeft(), QPoint(4, 2));
    EXPECT_EQ(files.height(), 22);
    // The text with 8 on either side, rounded up: an advance of 31.2 gives 47.2 and so 48.
    EXPECT_EQ(files.width(),
              int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Files")) + 16)));
    EXPECT_EQ(bar().view()->titleRect(1).x(), files.x() + files.width());
    EXPECT_EQ(bar().view()->height(), 24);
    // right() is the last pixel inside the title, and the next one belongs to its neighbour. The
    // two points after that lie one pixel left of and above the first title at (4, 2).
    EXPECT_EQ(bar().view()->index(QPoint(files.right(), 12)), 0);
    EXPECT_EQ(bar().view()->index(QPoint(files.right() + 1, 12)), 1);
    EXPECT_EQ(bar().view()->index(QPoint(3, 12)), std::nullopt);
    EXPECT_EQ(bar().view()->index(QPoint(10, 1)), std::nullopt);
}

TEST_F(MenuBarDrawingTest, DropDownSizeAndPlace) {
    press(Qt::Key_O, Qt::AltModifier); // Configuration: no shortcut texts, a short title
    ASSERT_EQ(model().mode(), Mode(Open{configurationMenu}));
    EXPECT_EQ(bar().panel()->width(), 160);
    // Two insets of 5 and a single item row.
    EXPECT_EQ(bar().panel()->height(), 10 + 22);
    // The panel hangs directly below the title: top 2 and height 22 make bottom() 23, so it starts
    // at 24.
    const QRect title = bar().view()->titleRect(configurationMenu);
    EXPECT_EQ(bar().panel()->geometry().topLeft(),
              bar().view()->mapToGlobal(QPoint(title.x(), title.bottom() + 1)));
    EXPECT_EQ(bar().dropView()->geometry(), bar().panel()->rect());

    // Pressed while Configuration is still open, so the panel must take the size of the new menu.
    press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(bar().panel()->height(), DropDownGeometry::fittingHeight(model().entries()));
    EXPECT_EQ(bar().panel()->width(),
              MenuBarMetrics::fittingSize(model().entries(), MenuBarMetrics::font()).width());
    EXPECT_GT(bar().panel()->width(), 160); // the shortcut column
}

TEST_F(MenuBarDrawingTest, ADropDownNearTheRightEdgeIsShiftedLeft) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect title = bar().view()->titleRect(configurationMenu);
    // The window placed so that the Configuration title starts 40 points
    // before the screen's right edge.
    QWidget* window = controller->window();
    const QPoint strip = bar().view()->mapTo(window, QPoint(0, 0));
    // move() places the frame, so the frame's offset is taken off along with the strip's and the
    // title's. On a screen 800 wide, with no frame or strip offset and the title at 300, the
    // window goes to 460 and the title to 760.
    window->move(screen.x() + screen.width() - 40 - title.x() - strip.x() -
                     (window->geometry().x() - window->frameGeometry().x()),
                 screen.y());
    // The window system may apply the move later, and the drop-down has to open from the final
    // place.
    ASSERT_TRUE(eventually([&] {
        return bar().view()->mapToGlobal(title.topLeft()).x() == screen.x() + screen.width() - 40;
    }));
    press(Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(dropDownShown());
    const QRect frame = bar().panel()->geometry();
    // At 160 wide the panel would pass the edge by 120 if it started at the title, so it ends
    // exactly on the edge instead.
    EXPECT_EQ(frame.x() + frame.width(), screen.x() + screen.width());
    EXPECT_LT(frame.x(), bar().view()->mapToGlobal(title.topLeft()).x());
    EXPECT_EQ(frame.y(), bar().view()->mapToGlobal(QPoint(0, 24)).y());
}

TEST_F(MenuBarDrawingTest, TitleFills) {
    const QRect mark = bar().view()->titleRect(1);
    const QPoint inFill(mark.x() + 5, mark.y() + 5); // inside the rounded fill, off the text
    EXPECT_TRUE(near(stripImage().pixelColor(inFill), face()));

    // Hovered while idle: the faint fill.
    QTest::mouseMove(bar().view(), mark.center());
    // The tight tolerance matters here: the faint fill may be so close to the face that the
    // default of 12 would accept either. The next check shows that the two do differ.
    EXPECT_TRUE(near(stripImage().pixelColor(inFill), over(colors().quaternaryLabel, face()), 3));
    EXPECT_FALSE(near(stripImage().pixelColor(inFill), face(), 3));

    // Selected: the selection colour; the hovered neighbour gets nothing.
    press(Qt::Key_F10);
    // F10 selects title 0, so two steps right reach title 2. The pointer still rests on title 1,
    // which lets the same image show that hovering no longer fills it.
    press(Qt::Key_Right);
    press(Qt::Key_Right); // Commands
    const QImage selected = stripImage();
    // Cutting 8 from each side leaves the text alone, since a title is its text plus 16, and keeps
    // the rounded corners out of the search for ink.
    const QRect commands = bar().view()->titleRect(2);
    EXPECT_TRUE(near(selected.pixelColor(commands.x() + 5, commands.y() + 5),
                     colors().selectedContentBackground, 3));
    EXPECT_TRUE(near(selected.pixelColor(inFill), face(), 3));
    // Its text in the selected text colour.
    EXPECT_TRUE(
        near(inkOf(selected, commands.adjusted(8, 4, -8, -4), colors().selectedContentBackground),
             colors().alternateSelectedText, 40));
}

TEST_F(MenuBarDrawingTest, UnderlinedLettersOnlyInKeyboardMode) {
    const QRect files = bar().view()->titleRect(0);
    // The rows just under the text, where only the underline draws.
    const QFontMetricsF metrics(MenuBarMetrics::font());
    // The text is centred in the title: with top 2, height 22, font height 18 and ascent 14 the
    // baseline is 2 + 2 + 14 = 18. The area starts one row lower and is as wide as the F, which
    // has no descender to be mistaken for the line.
    const int baseline =
        int(files.top() + (files.height() - metrics.height()) / 2 + metrics.ascent());
    const QRect underline(files.x() + 8, baseline + 1, int(metrics.horizontalAdvance(u'F')),
                          int(metrics.descent()));
    EXPECT_TRUE(near(inkOf(stripImage(), underline, face()), face(), 3));
    tapAlt();
    // Tapping Alt also selects the first title, so the underline now stands on the selection
    // colour and no longer on the face.
    const QColor ink = inkOf(stripImage(), underline, colors().selectedContentBackground);
    EXPECT_FALSE(near(ink, colors().selectedContentBackground, 40));
}

TEST_F(MenuBarDrawingTest, EntriesHighlightedAndDisabled) {
    // View, the first entry of Files, is disabled by a rule of its own, so
    // that the drop-down opens with a disabled entry highlighted.
    controller->commands().setEnabledRule(
        [](const QString& command) { return command != QLatin1String("viewFile"); });
    press(Qt::Key_F, Qt::AltModifier); // Files, View highlighted and disabled
    const QList<DropDownEntry>& entries = model().entries();
    ASSERT_FALSE(entries[0].enabled);
    const int width = bar().dropView()->width();
    // Taken from the panel, whose palette need not be that of the bar.
    const QColor menuFace = bar().panel()->palette().color(QPalette::Active, QPalette::Window);

    QRect row = DropDownGeometry::rowRect(entries, 0, width);
    QImage image = dropDownImage();
    const QPoint inFill(row.x() + 8, row.y() + 3);
    // A disabled entry gets the faint fill, not the selection colour, even when highlighted. The
    // text area begins after the indent of 24 and stops mid-row, so shortcut text stays out: in a
    // width of 200 it spans x 24 to 99.
    EXPECT_TRUE(near(image.pixelColor(inFill), over(colors().quaternaryLabel, menuFace), 3));
    EXPECT_TRUE(near(inkOf(image, row.adjusted(24, 3, -width / 2, -3), menuFace),
                     colors().tertiaryLabel, 40));

    // Copy Path stays enabled: highlighted, the selection colour and text.
    int copyPath = 0;
    // The row is looked up by its command, so the check survives a reordering of the menu; the
    // command must be in the list for the loop to end.
    while (entries[copyPath].item.command != QLatin1String("copyPath"))
        ++copyPath;
    while (model().highlighted() != copyPath)
        press(Qt::Key_Down);
    row = DropDownGeometry::rowRect(entries, copyPath, width);
    image = dropDownImage();
    EXPECT_TRUE(
        near(image.pixelColor(row.x() + 8, row.y() + 3), colors().selectedContentBackground, 3));
    EXPECT_TRUE(
        near(inkOf(image, row.adjusted(24, 3, -width / 2, -3), colors().selectedContentBackground),
             colors().alternateSelectedText, 40));
    // Not highlighted and enabled: the label colour.
    press(Qt::Key_Down); // Quit
    // `row` still means Copy Path: the highlight has moved on to Quit, which leaves that row
    // enabled and plain.
    image = dropDownImage();
    EXPECT_TRUE(
        near(inkOf(image, row.adjusted(24, 3, -width / 2, -3), menuFace), colors().label, 40));
}

// A dark desktop palette: the bar draws with it, not with fixed colours.
TEST_F(MenuBarDrawingTest, DarkPalette) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x77, 0x77, 0x77));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6e, 0xb4));
    dark.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    // This reaches the whole application, so the default palette is put back at the end for the
    // tests that follow.
    QApplication::setPalette(dark);
    // Widgets take a new application palette from a posted event.
    ASSERT_TRUE(eventually([&] {
        return bar().view()->palette().color(QPalette::Window) == QColor(0x2b, 0x2b, 0x2b);
    }));
    press(Qt::Key_F10);
    const QImage strip = stripImage();
    const QRect mark = bar().view()->titleRect(1);
    // F10 selected title 0, so title 1 shows the plain face with light text, while title 0 below
    // shows the palette's Highlight colour.
    EXPECT_TRUE(near(strip.pixelColor(mark.x() + 5, mark.y() + 5), QColor(0x2b, 0x2b, 0x2b), 3));
    EXPECT_TRUE(near(inkOf(strip, mark.adjusted(8, 4, -8, -4), QColor(0x2b, 0x2b, 0x2b)),
                     QColor(0xee, 0xee, 0xee), 40));
    const QRect files = bar().view()->titleRect(0);
    EXPECT_TRUE(near(strip.pixelColor(files.x() + 5, files.y() + 5), QColor(0x3d, 0x6e, 0xb4), 3));
    QApplication::setPalette(QPalette());
}
