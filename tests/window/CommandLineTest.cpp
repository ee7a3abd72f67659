#include "AlertScript.h"
#include "QtPrint.h"
#include "WindowFixture.h"

#include "base/HomeFolder.h"
#include "panels/PanelController.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "settings/CommandLineSetting.h"
#include "settings/Preferences.h"
#include "settings/ui/SettingsWindowController.h"
#include "window/CommandLineAction.h"
#include "window/ui/CommandLineBar.h"
#include "window/ui/MainWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}

QList<QByteArray> nulSeparated(const std::string& bytes) {
    QList<QByteArray> words = QByteArray::fromStdString(bytes).split('\0');
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}

void writeScript(const QByteArray& path, const std::string& text) {
    std::ofstream(path.toStdString()) << text;
    ::chmod(path.constData(), 0755);
}

// A terminal that writes down its arguments and its working folder, then
// runs what it was given after "-e" with no input, as a terminal would with
// a user who presses Return at once.
class FakeTerminal {
public:
    explicit FakeTerminal(const TempTree& tree)
        : m_dir(tree.path("bin")) {
        ::mkdir(m_dir.constData(), 0700);
        writeScript(m_dir + "/terminal", "#!/bin/sh\n"
                                         "printf '%s\\0' \"$@\" > '" +
                                             m_dir.toStdString() +
                                             "/argv.part'\n"
                                             "pwd > '" +
                                             m_dir.toStdString() +
                                             "/cwd'\n"
                                             "mv '" +
                                             m_dir.toStdString() + "/argv.part' '" +
                                             m_dir.toStdString() +
                                             "/argv'\n"
                                             "shift\n"
                                             "exec \"$@\" < /dev/null > /dev/null\n");
        m_saved = qgetenv("TERMINAL");
        m_savedShell = qgetenv("SHELL");
        qputenv("TERMINAL", m_dir + "/terminal");
    }
    ~FakeTerminal() {
        qputenv("TERMINAL", m_saved);
        qputenv("SHELL", m_savedShell);
    }
    bool ran() const { return QFile::exists(QFile::decodeName(m_dir + "/argv")); }
    QList<QByteArray> argv() const { return nulSeparated(readFile("argv")); }
    std::string readFile(const char* name) const {
        std::ifstream in((m_dir + "/" + name).toStdString(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void forget() const { ::unlink((m_dir + "/argv").constData()); }
    QByteArray dir() const { return m_dir; }

private:
    QByteArray m_dir;
    QByteArray m_saved;
    QByteArray m_savedShell;
};

class CommandLineTest : public WindowTest {
protected:
    void openShown() {
        CommandLineSetting::setShown(true, Preferences::standard());
        openActive();
        bar = window->commandLine();
        field = bar->field();
    }
    QWidget* table() const { return window->view(window->left())->tableView(); }
    void enter(const QString& text) {
        field->setFocus();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    bool leftAt(const QByteArray& path) const {
        return QTest::qWaitFor([&] { return window->left()->currentURL().path() == path; });
    }
    void TearDown() override {
        Preferences::standard().remove(CommandLineSetting::key);
        Preferences::standard().remove(CommandLineSetting::historyKey);
        WindowTest::TearDown();
    }

    CommandLineBar* bar = nullptr;
    QLineEdit* field = nullptr;
};
} // namespace

// A cd moves the panel and opens no terminal; ".." and quoting are read as
// a shell reads them, "cd -" goes back to where the panel was, "cd" and
// "cd ~" go home, and a folder that is not there is refused in an alert.
TEST_F(CommandLineTest, CdMovesThePanel) {
    tree.create({"left/sub/deeper/", "left/odd 'name'/"});
    FakeTerminal terminal(tree);
    openShown();
    const QByteArray left = tree.path("left");
    const struct {
        QByteArray typed;
        QByteArray lands;
    } steps[] = {
        {"cd sub", left + "/sub"},    {"cd deeper/../..", left},
        {"cd -", left + "/sub"},      {"cd \"../odd 'name'\"", left + "/odd 'name'"},
        {"cd", HomeFolder::path()},   {"cd " + left + "/sub", left + "/sub"},
        {"cd ~", HomeFolder::path()}, {"cd -- " + left, left},
    };
    for (const auto& step : steps) {
        enter(QString::fromUtf8(step.typed));
        EXPECT_TRUE(leftAt(step.lands)) << step.typed.toStdString() << " went to "
                                        << window->left()->currentURL().path().toStdString();
        EXPECT_TRUE(field->text().isEmpty()) << step.typed.toStdString();
    }
    EXPECT_TRUE(bar->prompt().startsWith(QFile::decodeName(left))) << bar->prompt().toStdString();
    AlertScript script;
    script.press(u("OK")).press(u("OK"));
    enter(u("cd missing"));
    enter(u("cd a b"));
    ASSERT_EQ(script.seen.size(), 2);
    EXPECT_EQ(script.seen[0], u("cd: \u201C") + QFile::decodeName(left) +
                                  u("/missing\u201D is no folder|No such file or directory"));
    EXPECT_EQ(script.seen[1], u("cd: too many arguments|"));
    EXPECT_EQ(window->left()->currentURL().path(), left);
    QTest::qWait(200);
    EXPECT_FALSE(terminal.ran());
}

// Anything else goes to the terminal as its own arguments: the user's shell
// gets exactly "-c" and the command, in the panel's folder.
TEST_F(CommandLineTest, CommandsRunInATerminalThroughTheShell) {
    tree.create({"left/x"});
    FakeTerminal terminal(tree);
    writeScript(terminal.dir() + "/shell", "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" +
                                               terminal.dir().toStdString() + "/shell-argv'\n");
    qputenv("SHELL", terminal.dir() + "/shell");
    openShown();
    const QString command = u("grep -r \"it's\" . | wc -l; echo caf\u00e9 $HOME");
    enter(command);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminal.readFile("shell-argv").empty(); }, 10000));
    const QList<QByteArray> argv = terminal.argv();
    ASSERT_GE(argv.size(), 2);
    EXPECT_EQ(argv[0], QByteArray("-e"));
    EXPECT_EQ(argv.value(1), QByteArray("/bin/sh"));
    EXPECT_EQ(argv.last(), command.toUtf8());
    EXPECT_EQ(nulSeparated(terminal.readFile("shell-argv")),
              (QList<QByteArray>{terminal.dir() + "/shell", "-c", command.toUtf8()}));
    EXPECT_EQ(terminal.readFile("cwd"), tree.path("left").toStdString() + "\n");
    EXPECT_TRUE(field->text().isEmpty());
}

// Ctrl+Return puts in the cursor item's name, Ctrl+Shift+Return its path,
// quoted for the user's shell; the command run by that real shell gets the
// name's exact bytes. A name beginning with "-" comes with "./" before it,
// so that no program reads it as an option.
TEST_F(CommandLineTest, InsertedNamesReachTheShellByteExact) {
    const QByteArray odd[] = {"it's", "two\nlines", "-rf", "caf\xe9", "sp ace\xff\n"};
    for (const QByteArray& name : odd)
        tree.create("left/" + name.toStdString() + "=x");
    FakeTerminal terminal(tree);
    for (const char* shell : {"/bin/bash", "/bin/sh"}) {
        qputenv("SHELL", shell);
        openShown();
        for (const QByteArray& name : odd) {
            for (const bool fullPath : {false, true}) {
                terminal.forget();
                cursorOn(window->left(), name.constData());
                field->setFocus();
                field->setText(u("printf '%s\\0'"));
                QTest::keyClick(field, Qt::Key_Return,
                                fullPath ? Qt::ControlModifier | Qt::ShiftModifier
                                         : Qt::ControlModifier);
                const QString typed = field->text();
                field->setText(typed + u("> ../out"));
                QTest::keyClick(field, Qt::Key_Return);
                ASSERT_TRUE(QTest::qWaitFor([&] { return terminal.ran(); }, 10000));
                std::string out;
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        out = tree.read("out");
                        return !out.empty();
                    },
                    10000));
                const QByteArray expected = fullPath ? tree.path("left/" + name)
                                                     : (name.startsWith('-') ? "./" + name : name);
                EXPECT_EQ(nulSeparated(out), QList<QByteArray>{expected})
                    << shell << ": " << typed.toStdString();
                ::unlink(tree.path("out").constData());
            }
        }
        window.reset();
    }
}

// Up and Down walk the commands run before, newest first, back to what was
// being typed; the history outlives the window, is bounded, and keeps no
// command typed with a leading space.
TEST_F(CommandLineTest, HistoryIsKeptAndWalked) {
    FakeTerminal terminal(tree);
    openShown();
    for (const char* command : {"echo one", "echo two", "echo one", " secret"})
        enter(u(command));
    field->setText(u("draft"));
    const struct {
        Qt::Key key;
        const char* shows;
    } walk[] = {
        {Qt::Key_Up, "echo one"},   {Qt::Key_Up, "echo two"}, {Qt::Key_Up, "echo two"},
        {Qt::Key_Down, "echo one"}, {Qt::Key_Down, "draft"},  {Qt::Key_Down, "draft"},
    };
    for (const auto& step : walk) {
        QTest::keyClick(field, step.key);
        EXPECT_EQ(field->text(), u(step.shows));
    }
    window.reset();
    openShown();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->text(), u("echo one"));
    // The file itself, as the next start reads it.
    const Preferences stored(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) +
                             u("/quorvane/quorvane.conf"));
    EXPECT_EQ(CommandLineSetting::history(stored), QStringList({u("echo two"), u("echo one")}));

    for (int n = 0; n < CommandLineSetting::historySize + 5; ++n)
        CommandLineSetting::remember(QStringLiteral("c%1").arg(n), Preferences::standard());
    const QStringList kept = CommandLineSetting::history(Preferences::standard());
    ASSERT_EQ(kept.size(), CommandLineSetting::historySize);
    EXPECT_EQ(kept.first(), u("c5"));
    EXPECT_EQ(kept.last(), QStringLiteral("c%1").arg(CommandLineSetting::historySize + 4));
}

// Ctrl+E reaches the field even while the setting hides the bar; Escape
// goes back to the panel (and hides it again). Letters typed in the panel
// go to its quick search, never to the command line.
TEST_F(CommandLineTest, CtrlEAndEscape) {
    tree.create({"left/apple", "left/banana", "left/a b"});
    openShown();
    CommandLineSetting::setShown(false, Preferences::standard());
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(table(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(table()->hasFocus());
    EXPECT_FALSE(bar->isVisible());

    // The settings window's checkbox shows it for good.
    SettingsWindowController settings(Preferences::standard());
    ASSERT_NE(settings.commandLine(), nullptr);
    EXPECT_FALSE(settings.commandLine()->isChecked());
    settings.commandLine()->click();
    EXPECT_TRUE(bar->isVisible());
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_B);
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(window->left()->cursorItem());
    EXPECT_EQ(window->left()->cursorItem()->name, QByteArray("banana"));

    // From the panel, Ctrl+Return puts the name in and leaves the focus
    // there; Ctrl+Shift+Return the path.
    cursorOn(window->left(), "a b");
    QTest::keyClick(table(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(table(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), u("'a b' '") + QFile::decodeName(tree.path("left/a b")) + u("' "));
    EXPECT_TRUE(table()->hasFocus());
    EXPECT_EQ(window->left()->currentURL().path(), tree.path("left"));
}

// Return on a program asks; "Run" runs it in a terminal in its folder,
// "Cancel" nothing. Return on a file that only has the execute bit opens it
// as before (no question).
TEST_F(CommandLineTest, ReturnOnAProgramOffersToRunIt) {
    tree.create({"left/-tool.sh=#!/bin/sh\necho ran > ran\n", "left/data.bin=PK"});
    ::chmod(tree.path("left/-tool.sh").constData(), 0755);
    ::chmod(tree.path("left/data.bin").constData(), 0755);
    FakeTerminal terminal(tree);
    qputenv("SHELL", "/bin/sh");
    openShown();
    {
        AlertScript script;
        script.press(u("Cancel")).press(u("Run"));
        window->openWithDesktop(Location::local(tree.path("left/-tool.sh")));
        window->openWithDesktop(Location::local(tree.path("left/-tool.sh")));
        ASSERT_EQ(script.forms.size(), 2);
        EXPECT_EQ(script.forms[0].message, u("Run \u201C-tool.sh\u201D?"));
        EXPECT_EQ(script.forms[0].buttons, QStringList({u("Run"), u("Open"), u("Cancel")}));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return exists("left/ran"); }, 10000));
    EXPECT_EQ(terminal.argv().last(), QByteArray("./-tool.sh"));
    EXPECT_EQ(read("left/ran"), "ran\n");
    EXPECT_TRUE(CommandLineShell::isProgram(tree.path("left/-tool.sh")));
    EXPECT_FALSE(CommandLineShell::isProgram(tree.path("left/data.bin")));
}
