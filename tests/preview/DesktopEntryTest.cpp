/*
 * Checks two steps of handing a file to a text editor: turning a desktop entry's Exec line into an
 * argument list, and choosing and starting the editor. The DesktopEntry tests work on strings in
 * memory alone. The launcher tests depend on the process environment: one installs a fake default
 * application under XDG_DATA_HOME and XDG_CONFIG_HOME and waits for its script to leave a record,
 * the other sets VISUAL, EDITOR and TERMINAL and compares the fallback command.
 */
#include "preview/DesktopEntry.h"
#include "kit/TempTree.h"
#include "preview/TextEditorLauncher.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {
QStringList words(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* text : texts)
        out << QString::fromUtf8(text);
    return out;
}

// QFile::open does not create missing folders, so the parent path is made first. A failed ASSERT
// returns from this helper only; the calling test is marked failed but carries on.
void writeFile(const QString& path, const QByteArray& text, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    if (executable)
        ::chmod(QFile::encodeName(path).constData(), 0755);
}
} // namespace

TEST(DesktopEntryTest, ExecLinesBecomeArgumentsWithoutAShell) {
    struct Row {
        const char* name;
        const char* exec;
        // Raw bytes rather than a QString, so that a row can hold a name that is not valid UTF-8,
        // such as one with the byte FF.
        QByteArray file;
        // Empty when no command may result. The whole optional is compared, so such a row fails if
        // any argument list comes back.
        std::optional<QStringList> command;
    };
    const Row rows[] = {
        {"path code", "editor --new %f", "/t/a b.txt", words({"editor", "--new", "/t/a b.txt"})},
        {"URL code", "editor %U", "/t/a b.txt", words({"editor", "file:///t/a%20b.txt"})},
        {"quoted program and escapes", R"("/opt/my editor/bin" "--title=\"x\"" %F)", "/f",
         words({"/opt/my editor/bin", "--title=\"x\"", "/f"})},
        {"shell text in a name stays one argument", "editor %f", "/t/$(rm -rf ~);x",
         words({"editor", "/t/$(rm -rf ~);x"})},
        {"other codes dropped, %% kept", "editor %i %c --p=100%% %f", "/f",
         words({"editor", "--p=100%", "/f"})},
        {"no code: the file is added", "editor", "/f", words({"editor", "/f"})},
        {"unclosed quote", "\"editor %f", "/f", std::nullopt},
        {"not UTF-8, path code", "editor %f", "/t/\xff.txt", std::nullopt},
        {"not UTF-8, URL code", "editor %u", "/t/\xff.txt", words({"editor", "file:///t/%FF.txt"})},
    };
    for (const Row& row : rows) {
        DesktopEntry entry;
        entry.exec = QString::fromUtf8(row.exec);
        EXPECT_EQ(entry.command(row.file), row.command) << row.name;
    }
}

TEST(DesktopEntryTest, ParsesTheMainGroupOnly) {
    // The second group has an Exec of its own: a parser that ignored group headers and let the
    // last key win would return "other" here.
    const auto entry = DesktopEntry::parse("[Desktop Entry]\nName=Ed\nExec=ed %f\nTerminal=true\n"
                                           "[Desktop Action new]\nExec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->exec, QStringLiteral("ed %f"));
    EXPECT_TRUE(entry->terminal);
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nName=No exec\n"));
}

// The desktop's default editor, set up in the private XDG folders this test
// process has, records what it was asked to open.
TEST(TextEditorLauncherTest, StartsTheDefaultPlainTextApplication) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    TempTree tree;
    const QString record = QString::fromUtf8(tree.path("record"));
    const QString script = QString::fromUtf8(tree.path("fake-editor.sh"));
    // The script writes to a temporary name and moves it into place when done, because the test
    // reads the record as soon as it exists and must not see half of it.
    writeFile(script,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
              "mv \"$0.tmp\" '" +
                  record.toUtf8() + "'\n",
              true);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(data.isEmpty());
    // The extra --line argument shows that the words of the Exec line reach the program along with
    // the file.
    writeFile(data + QStringLiteral("/applications/fake-editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + script.toUtf8() +
                  " --line %f\nMimeType=text/plain;\n");
    writeFile(config + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\ntext/plain=fake-editor.desktop\n");
    // The space and the dash are deliberate: split at the space, the name would fill two lines of
    // the record, "notes" and "-x.txt", instead of one.
    tree.create({"notes -x.txt=hello"});

    TextEditorLauncher launcher;
    std::optional<QString> outcome;
    launcher.open(tree.path("notes -x.txt"), [&](const QString& error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, QString());
    // The script runs in a process of its own, so its record is waited for separately from the
    // launcher's callback.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 20000));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "--line\n" + tree.path("notes -x.txt") + "\n");
}

TEST(TextEditorLauncherTest, WithoutADesktopEditorTheEnvironmentsEditorRunsInATerminal) {
    qputenv("VISUAL", "");
    // With VISUAL empty the editor comes from EDITOR, whose value is split at the space: "vi" and
    // "-R" become separate arguments ahead of the file.
    qputenv("EDITOR", "vi -R");
    qputenv("TERMINAL", "");
    EXPECT_EQ(TextEditorLauncher::fallbackCommand("/t/x.txt"),
              (words({"x-terminal-emulator", "-e", "vi", "-R", "/t/x.txt"})));
    qputenv("EDITOR", "");
    EXPECT_FALSE(TextEditorLauncher::fallbackCommand("/t/x.txt"));
}
