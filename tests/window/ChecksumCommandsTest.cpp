#include "AlertScript.h"
#include "WindowFixture.h"

#include "checksums/ui/ChecksumResultsWindow.h"
#include "checksums/ui/CreateChecksumsDialog.h"
#include "panels/PanelController.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

QPushButton* button(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

class ChecksumCommandsTest : public WindowTest {
protected:
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<CreateChecksumsDialog*>(widget) ||
                qobject_cast<ChecksumResultsWindow*>(widget))
                widget->close();
        WindowTest::TearDown();
    }

    // The GNU tool's own check of a file made here, run where it lies.
    int toolCheck(const char* tool, const QByteArray& folder, const char* file) const {
        const QByteArray command = QByteArray("cd '") + tree.path(folder) + "' && " + tool +
                                   " -c --status -- '" + file + "'";
        return std::system(command.constData());
    }
};

// The marked items, a folder among them, go into one MD5 file named after
// the panel's folder; the panel shows it under the cursor, md5sum agrees.
TEST_F(ChecksumCommandsTest, CreatesOneFileForTheMarkedItemsThroughTheDialog) {
    tree.create({"left/a.txt=A", "left/b.txt=B", "left/sub/c.txt=C", "left/sub/deep/d=D"});
    open();
    markInLeft({"a.txt", "sub"});
    ASSERT_TRUE(perform("createChecksums"));
    auto* dialog = waitForWindow<CreateChecksumsDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* name = field<QLineEdit>(dialog, "fileName");
    EXPECT_EQ(name->text(), u("left.sha256"));
    auto* algorithm = field<QComboBox>(dialog, "algorithm");
    algorithm->setCurrentIndex(algorithm->findText(u("MD5")));
    EXPECT_EQ(name->text(), u("left.md5"));
    // Return in the name field creates, as in any dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    EXPECT_EQ(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitForJobs());
    const auto md5 = [](const char* text) {
        return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toStdString();
    };
    // In the panel's order, folders first.
    EXPECT_EQ(read("left/left.md5"),
              md5("C") + "  sub/c.txt\n" + md5("D") + "  sub/deep/d\n" + md5("A") + "  a.txt\n");
    EXPECT_EQ(toolCheck("md5sum", "left", "left.md5"), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            const auto item = window->left()->cursorItem();
            return item && item->name == "left.md5";
        },
        10000));
}

// A name that is taken is asked about when the file is written, and kept
// when the user says Skip; an impossible name cannot be confirmed.
TEST_F(ChecksumCommandsTest, AsksBeforeReplacingAndRefusesImpossibleNames) {
    tree.create({"left/a.txt=A", "left/a.txt.sha256=old"});
    open();
    cursorOn(window->left(), "a.txt");
    ASSERT_TRUE(perform("createChecksums"));
    auto* dialog = waitForWindow<CreateChecksumsDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* name = field<QLineEdit>(dialog, "fileName");
    EXPECT_EQ(name->text(), u("a.txt.sha256"));
    QPushButton* create = button(dialog, u("Create"));
    name->setText(u("x/y"));
    EXPECT_FALSE(create->isEnabled());
    name->setText(u("a.txt.sha256"));
    ASSERT_TRUE(create->isEnabled());
    AlertScript script;
    script.press(u("Skip"));
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen.value(0).startsWith(u("\u201Ca.txt.sha256\u201D already exists")))
        << script.seen.value(0).toStdString();
    EXPECT_EQ(read("left/a.txt.sha256"), "old");
}

// Verifying lists every file's verdict and counts them, the malformed line
// too; a file made by sha256sum over odd names is read as the tool reads it.
TEST_F(ChecksumCommandsTest, VerifiesTheCursorFileAndShowsTheCounts) {
    tree.create({"left/good=G", "left/-dash=D", "left/new\nline=N", "left/bad=B", "left/gone=X"});
    ASSERT_EQ(std::system(("cd '" + tree.path("left") +
                           "' && sha256sum -- good -dash 'new\nline' bad gone > sums.sha256")
                              .constData()),
              0);
    tree.create({"left/bad=changed"});
    ASSERT_EQ(::unlink(tree.path("left/gone").constData()), 0);
    {
        FILE* file = std::fopen(tree.path("left/sums.sha256").constData(), "a");
        std::fputs("this is no checksum line\n", file);
        std::fclose(file);
    }
    open();
    cursorOn(window->left(), "sums.sha256");
    ASSERT_TRUE(perform("verifyChecksums"));
    auto* results = waitForWindow<ChecksumResultsWindow>();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(field<QLabel>(results, "summary")->text(),
              u("SHA-256: 3 OK, 1 FAILED, 1 MISSING; 1 line is improperly formatted"));
    auto* table = field<QTableWidget>(results, "results");
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << QStringList{table->item(row, 0)->text(), table->item(row, 1)->text()};
    EXPECT_EQ(rows, (QList<QStringList>{{u("good"), u("OK")},
                                        {u("-dash"), u("OK")},
                                        {u("new\\nline"), u("OK")},
                                        {u("bad"), u("FAILED")},
                                        {u("gone"), u("MISSING")}}));
    EXPECT_EQ(field<QLabel>(results, "improper")->text(), u("Improperly formatted line: 6"));
}

} // namespace
