/*
 * Runs the ready-made dialogs the way a user would, with keys and clicks, and checks the answers
 * they return. A Dialogs call does not return until its dialog is closed, so each test first hands
 * whenModal a function that will act on the dialog, and then makes the call. That function also
 * copies out texts, styles or visibility for checks made after the call. Buttons go by index: 0
 * accepts, 1 cancels and, in a transfer, 2 queues.
 */
#include "window/ui/Dialogs.h"
#include "ModalDriver.h"
#include "QtPrint.h"
#include "window/ui/AlertDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Types `text` into the field (replacing its selected default) and presses `key`.
std::function<void(AlertDialog*)> typeAndPress(QString text, Qt::Key key) {
    // Text and key are captured by value because the function runs after typeAndPress has
    // returned. It returns void, as the ASSERT macros inside it require.
    return [text, key](AlertDialog* dialog) {
        ASSERT_NE(dialog->field(), nullptr);
        // The test keys are sent straight to the field whatever has the focus, so this check is
        // what proves that a user could type at once.
        ASSERT_TRUE(dialog->field()->hasFocus());
        QTest::keyClicks(dialog->field(), text);
        QTest::keyClick(dialog->field(), key);
    };
}
} // namespace

TEST(Dialogs, PromptTrimsAndTreatsBlankAsCancel) {
    struct Row {
        const char* typed;
        Qt::Key key;
        std::optional<QString> expected;
    };
    // The default "*.cpp" must not show up in any answer. Blanks around the text are dropped and
    // those inside it kept; three spaces trim to nothing and so count as a cancel even with
    // Return. Key_Enter is the keypad's key and has to accept just like Key_Return.
    const Row rows[] = {
        {"  *.txt\t", Qt::Key_Return, QStringLiteral("*.txt")},
        {"   ", Qt::Key_Return, std::nullopt},
        {"*.txt", Qt::Key_Escape, std::nullopt},
        {"a b", Qt::Key_Enter, QStringLiteral("a b")},
    };
    for (const Row& row : rows) {
        whenModal<AlertDialog>(typeAndPress(QString::fromUtf8(row.typed), row.key));
        const std::optional<QString> answer =
            Dialogs::prompt(QStringLiteral("Mark files"), QStringLiteral("Wildcards"),
                            QStringLiteral("*.cpp"), QStringLiteral("Mark"));
        EXPECT_EQ(answer, row.expected) << row.typed;
    }
}

TEST(Dialogs, PasswordComesBackExactlyAsTyped) {
    // Unlike a prompt, a password is not trimmed, and an empty one confirmed with Return is still
    // an answer: an optional that holds an empty string, not nullopt.
    const std::pair<const char*, std::optional<QString>> rows[] = {
        {"  ", QStringLiteral("  ")},
        {"", QString()},
    };
    for (const auto& [typed, expected] : rows) {
        // The init capture gives the lambda a QString of its own; a structured binding cannot be
        // captured by plain name in C++17.
        whenModal<AlertDialog>([typed = QString::fromUtf8(typed)](AlertDialog* dialog) {
            EXPECT_EQ(dialog->field()->echoMode(), QLineEdit::Password);
            typeAndPress(typed, Qt::Key_Return)(dialog);
        });
        const std::optional<QString> answer = Dialogs::password(
            QStringLiteral("Log in"), QStringLiteral("Password for x"), QStringLiteral("Log In"));
        // Stops here on a missing answer, since the next line dereferences it.
        ASSERT_TRUE(answer.has_value()) << typed;
        EXPECT_EQ(*answer, expected) << typed;
    }
    // Escape discards what was typed, so the result is nullopt and neither "secret" nor an empty
    // password.
    whenModal<AlertDialog>(typeAndPress(QStringLiteral("secret"), Qt::Key_Escape));
    EXPECT_EQ(Dialogs::password(QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("OK")),
              std::nullopt);
}

TEST(Dialogs, ArchivePasswordTexts) {
    // False stands for the first request and true for asking again after a failed try; the
    // informative text alone differs between them.
    for (const bool wrong : {false, true}) {
        QString message;
        QString informative;
        whenModal<AlertDialog>([&](AlertDialog* dialog) {
            message = dialog->alert().message;
            informative = dialog->alert().informativeText;
            // Button 1 cancels, which makes the call below return nullopt.
            dialog->press(1);
        });
        EXPECT_EQ(
            Dialogs::archivePassword(QStringLiteral("a.zip"), wrong, QStringLiteral("Unpack")),
            std::nullopt);
        EXPECT_EQ(message, QStringLiteral("“a.zip” is password-protected"));
        EXPECT_EQ(informative, wrong ? QStringLiteral("That password is wrong. Try again.")
                                     : QStringLiteral("Enter the password to extract it."));
    }
}

TEST(Dialogs, F2QueuesTheTransferWhileTheFieldHasFocus) {
    whenModal<AlertDialog>([](AlertDialog* dialog) {
        EXPECT_EQ(dialog->button(2)->text(), QStringLiteral("F2 Queue"));
        EXPECT_EQ(dialog->button(2)->toolTip(),
                  QStringLiteral("Run after the operations queued before it (one at a time)"));
        // The key goes to the text field, not to the button, so F2 must work while the user is
        // still typing. The typed path replaces /tmp/target and comes back without its outer
        // spaces.
        typeAndPress(QStringLiteral(" /tmp/elsewhere "), Qt::Key_F2)(dialog);
    });
    const auto answer =
        Dialogs::transfer(QStringLiteral("Copy 2 items to:"), QString(),
                          QStringLiteral("/tmp/target"), QStringLiteral("Copy"), false);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->text, QStringLiteral("/tmp/elsewhere"));
    EXPECT_TRUE(answer->queued);
}

TEST(Dialogs, TransferAnswers) {
    struct Row {
        bool withField;
        int button; // pressed by click
        bool answered;
        bool queued;
    };
    // The same three buttons are tried without and with a field: 0 answers, 2 answers with queued
    // set, and 1 gives no answer, in which case the queued column is not looked at.
    const Row rows[] = {
        {false, 0, true, false}, {false, 2, true, true}, {false, 1, false, false},
        {true, 0, true, false},  {true, 2, true, true},  {true, 1, false, false},
    };
    for (const Row& row : rows) {
        whenModal<AlertDialog>([&row](AlertDialog* dialog) {
            QTest::mouseClick(dialog->button(row.button), Qt::LeftButton);
        });
        const auto answer = Dialogs::transfer(
            QStringLiteral("Move?"), QStringLiteral("m"),
            row.withField ? std::optional<QString>(QStringLiteral("/x")) : std::nullopt,
            QStringLiteral("Move"), false);
        ASSERT_EQ(answer.has_value(), row.answered) << row.withField << row.button;
        if (answer) {
            EXPECT_EQ(answer->queued, row.queued);
            EXPECT_EQ(answer->text, row.withField ? QStringLiteral("/x") : QString());
        }
    }
}

TEST(Dialogs, DestructiveTransferIsCriticalWithADestructiveOk) {
    // Each variable starts at the opposite of what is expected, so the test fails if the function
    // below never runs.
    AlertForm::Style style = AlertForm::Style::informational;
    bool destructiveOk = false;
    bool destructiveCancel = true;
    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        style = dialog->alert().style;
        destructiveOk = dialog->button(0)->property("destructive").toBool();
        destructiveCancel = dialog->button(1)->property("destructive").toBool();
        // This dialog has no field, so Escape is sent to the dialog itself.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(Dialogs::transfer(QStringLiteral("Replace?"), QString(), std::nullopt,
                                QStringLiteral("Replace"), true),
              std::nullopt);
    EXPECT_EQ(style, AlertForm::Style::critical);
    EXPECT_TRUE(destructiveOk);
    EXPECT_FALSE(destructiveCancel);
}

// The icon is for a warning: a question that only asks for a name or an answer
// shows none, a transfer that replaces or a failure keeps it.
TEST(Dialogs, OnlyWarningsCarryAnIcon) {
    struct Row {
        const char* what;
        std::function<void()> show;
        bool icon;
    };
    // Sets up the closing of the next dialog and returns at once; the result is written through
    // the pointer later, so the caller's variable must live until the dialog has closed.
    const auto cancel = [](bool* shown) {
        whenModal<AlertDialog>([shown](AlertDialog* dialog) {
            // The label has to exist even in dialogs that show no icon; its visibility makes the
            // difference. It is read while the dialog is open, because isVisible is false for a
            // child of a hidden window.
            const QLabel* icon = dialog->findChild<QLabel*>(QStringLiteral("icon"));
            ASSERT_NE(icon, nullptr);
            *shown = icon->isVisible();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
    };
    // Copy and replace both call transfer; the last argument, false or true, decides whether the
    // icon appears.
    const Row rows[] = {
        {"prompt",
         [] {
             Dialogs::prompt(QStringLiteral("New folder"), QStringLiteral("Name"), {},
                             QStringLiteral("Create"));
         },
         false},
        {"password",
         [] {
             Dialogs::password(QStringLiteral("Log in"), QStringLiteral("Password"),
                               QStringLiteral("Log In"));
         },
         false},
        {"copy",
         [] {
             Dialogs::transfer(QStringLiteral("Copy 2 items to:"), {}, QStringLiteral("/x"),
                               QStringLiteral("Copy"), false);
         },
         false},
        {"replace",
         [] {
             Dialogs::transfer(QStringLiteral("Replace?"), {}, std::nullopt,
                               QStringLiteral("Replace"), true);
         },
         true},
        {"failure",
         [] {
             // Built directly as an AlertForm with no style set, so this row also pins down that
             // the default style counts as a warning. Escape has to close it although OK is its
             // one button.
             AlertForm alert;
             alert.message = QStringLiteral("Cannot open a terminal");
             alert.buttons = {QStringLiteral("OK")};
             AlertDialog dialog(alert);
             dialog.exec();
         },
         true},
    };
    for (const Row& row : rows) {
        // Starting from the wrong value means a row passes only if the icon was really looked at.
        bool shown = !row.icon;
        // Must come before show, which blocks until the dialog is closed.
        cancel(&shown);
        row.show();
        EXPECT_EQ(shown, row.icon) << row.what;
    }
}
