/*
 * Checks that quoting a file name for a shell and reading shell words back are exact inverses,
 * byte for byte. ShellQuote::word is tested against real shells: the quoted word goes through
 * printf and the bytes that come out must equal the name. The same word then goes through
 * ShellWords::split, which is also tested alone on typed command lines.
 */
#include "tasks/ShellQuote.h"
#include "tasks/ShellWords.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
// The arguments a real shell hands to printf for `words`, split at the NULs
// printf writes after each.
QList<QByteArray> throughShell(const char* shell, const QString& words) {
    QProcess process;
    // The quoted words are pasted into the script as text, so the shell itself undoes the quoting.
    // NUL works as the separator because no argument can contain one.
    process.start(QString::fromLatin1(shell),
                  {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + words});
    process.waitForFinished(30000);
    QList<QByteArray> arguments = process.readAllStandardOutput().split('\0');
    // printf ends each argument with a NUL, so the split leaves one empty piece after the last:
    // "a\0" gives "a" and "".
    arguments.removeLast();
    return arguments;
}

struct Name {
    const char* what;
    QByteArray bytes;
};

// File names are bytes and need not be valid UTF-8, so `bytes` is never passed through QString on
// its way to the comparison. "-rf" has to arrive unchanged here; the "./" in front of it is
// nameWord's work.
const Name names[] = {
    {"plain", "report-2.txt"},
    {"space and quote", "it's a file"},
    {"newline", "two\nlines"},
    {"trailing newline", "end\n"},
    {"leading dash", "-rf"},
    {"not UTF-8", "caf\xe9"},
    {"not UTF-8 at the end, after a newline", "a\n\xff"},
    {"valid UTF-8", "caf\xc3\xa9 \xe2\x82\xac"},
    {"shell characters", "$HOME `x` \\ \"q\" *?[a] ~ #;&|<>()"},
    {"tab and escape", "a\tb\x1b"},
    {"overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80"},
    {"equals first", "=x"},
    {"empty", ""},
};
} // namespace

// Every name reaches the program as exactly its bytes, in the dialect of
// each shell; and the words read back to the same bytes, as the command
// line's cd does.
TEST(ShellQuote, WordsArriveByteExact) {
    // bash is run with both dialects, since posix words must hold there too; /bin/sh gets posix
    // words only.
    const struct {
        const char* shell;
        ShellQuote::Dialect dialect;
    } shells[] = {
        {"/bin/bash", ShellQuote::Dialect::ansiC},
        {"/bin/sh", ShellQuote::Dialect::posix},
        {"/bin/bash", ShellQuote::Dialect::posix},
    };
    for (const auto& shell : shells) {
        for (const Name& name : names) {
            const QString word = ShellQuote::word(name.bytes, shell.dialect);
            EXPECT_EQ(throughShell(shell.shell, word), QList<QByteArray>{name.bytes})
                << name.what << " in " << shell.shell << ": " << word.toStdString();
            const ShellWords::Reading reading = ShellWords::split(word);
            EXPECT_EQ(reading.outcome, ShellWords::Reading::Outcome::words) << name.what;
            EXPECT_EQ(reading.words, QList<QByteArray>{name.bytes}) << name.what;
        }
    }
}

// What is typed by hand in the field reads as a shell reads it; only the
// form matters here, not which program comes first.
TEST(ShellQuote, HandTypedWords) {
    using Outcome = ShellWords::Reading::Outcome;
    // split() looks up variables in this process's environment, so the value has to be set before
    // the cases run.
    qputenv("QUORVANE_TEST_WORD", "from env");
    // Three outcomes are told apart: plain words, text that needs a real shell (lists, pipes,
    // command substitution), and text that cannot be read, such as a pattern or an open quote.
    // Words are returned only for the first. In the $'...' case \x41 and \101 are both "A", in
    // hexadecimal and octal.
    const struct {
        const char* text;
        Outcome outcome;
        QList<QByteArray> words;
    } cases[] = {
        {"cd", Outcome::words, {"cd"}},
        {"  cd   a\\ b  ", Outcome::words, {"cd", "a b"}},
        {"cd \"$QUORVANE_TEST_WORD\"/x", Outcome::words, {"cd", "from env/x"}},
        {"cd ${QUORVANE_TEST_WORD}", Outcome::words, {"cd", "from env"}},
        {"cd $'\\x41\\101\\n'", Outcome::words, {"cd", "AA\n"}},
        {"cd x # a comment", Outcome::words, {"cd", "x"}},
        {"cd x && make", Outcome::needsShell, {}},
        {"cd $(pwd)", Outcome::needsShell, {}},
        {"ls | wc", Outcome::needsShell, {}},
        {"cd *.d", Outcome::unreadable, {}},
        {"cd 'open", Outcome::unreadable, {}},
    };
    for (const auto& c : cases) {
        const ShellWords::Reading reading = ShellWords::split(QString::fromUtf8(c.text));
        EXPECT_EQ(reading.outcome, c.outcome) << c.text;
        EXPECT_EQ(reading.words, c.words) << c.text;
    }
    // value(1) gives an empty array when there is no second word, so a failed split shows up as a
    // mismatch and not as a crash.
    EXPECT_EQ(ShellWords::split(QStringLiteral("cd ~/x")).words.value(1), qgetenv("HOME") + "/x");
}

TEST(ShellQuote, NamesAndDialects) {
    // The "./" keeps a program from reading the name as options, which quoting alone cannot do.
    EXPECT_EQ(ShellQuote::nameWord("-rf", ShellQuote::Dialect::posix), QStringLiteral("./-rf"));
    EXPECT_EQ(ShellQuote::nameWord("a b", ShellQuote::Dialect::posix), QStringLiteral("'a b'"));
    EXPECT_EQ(ShellQuote::dialectOf("/usr/bin/zsh"), ShellQuote::Dialect::ansiC);
    EXPECT_EQ(ShellQuote::dialectOf("/bin/bash"), ShellQuote::Dialect::ansiC);
    EXPECT_EQ(ShellQuote::dialectOf("/bin/sh"), ShellQuote::Dialect::posix);
    // dash ends in "sh" just as bash and zsh do, yet gets posix, so that ending cannot decide the
    // dialect.
    EXPECT_EQ(ShellQuote::dialectOf("/usr/bin/dash"), ShellQuote::Dialect::posix);
}
