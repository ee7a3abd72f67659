// The window as its panels' delegate: what a panel asks comes up as the
// window's own dialogs.
#include "AlertScript.h"
#include "WindowFixture.h"

#include "archives/ArchiveTestSupport.h"
#include "panels/PanelController.h"

#include <QFile>
#include <QTest>

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

TEST_F(WindowTest, APanelsPasswordPromptsAndFailuresAreTheWindowsDialogs) {
    tree.create({"src/secret.txt=classified"});
    // The archive gets its own password, so the panel cannot open it without asking.
    makeEncrypted(tree.path("left/locked.zip"), tree.path("src"), {"secret.txt"}, "s3cret", "zip");
    open();
    AlertScript script;
    // The wrong password comes first, so the same dialog has to appear again with its other text
    // before the second answer is used.
    script.type(u("nope"), u("Open")).type(u("s3cret"), u("Open"));
    cursorOn(window->left(), "locked.zip");
    window->left()->openCursorItem();
    // Opening goes on after the call has returned, and the wait keeps the event loop running so
    // that the prompts can be answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->left()->isInsideArchive(); }, 20000))
        << script.seen.join(u'\n').toStdString();
    EXPECT_EQ(script.seen, (QStringList{u("“locked.zip” is password-protected|Enter the "
                                          "password to extract it."),
                                        u("“locked.zip” is password-protected|That password is "
                                          "wrong. Try again.")}));
    EXPECT_TRUE(rows(window->left()).contains(u("secret.txt")));

    // A folder that cannot be listed: the window's alert, and the panel stays.
    const Location inside = window->left()->currentURL();
    window->left()->navigate(Location::local(tree.path("missing")));
    // Two password prompts are already recorded, so the third entry is the alert for the missing
    // folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.seen.size() == 3; }));
    EXPECT_TRUE(script.seen[2].startsWith(u("Cannot open “") +
                                          QFile::decodeName(tree.path("missing")) + u("”|")))
        << script.seen[2].toStdString();
    EXPECT_EQ(window->left()->currentURL(), inside);
}
