#include "panels/PanelFilter.h"

#include <gtest/gtest.h>

TEST(PanelFilter, PlainTextIsFoundAnywhereAndPatternsMatchTheWholeName) {
    const struct {
        const char* typed;
        QByteArray name;
        bool kept;
    } cases[] = {
        {"lob", "Blob.TXT", true},
        {"BLOB", "blob.txt", true},
        {"lbo", "blob.txt", false},
        // Wildcard characters only: the rest of the text is not found
        // anywhere, it has to match the whole name.
        {"*.txt", "notes.TXT", true},
        {"*.txt", "notes.txt.gz", false},
        {"txt", "notes.txt.gz", true},
        {"a?c", "aXc", true},
        {"a?c", "aXXc", false},
        {"a?c", "xaXc", false},
        {"*", ".profile", true},
        // Brackets and backslashes in plain text are plain characters.
        {"[1]", "take[1].log", true},
        {"a\\b", "a\\b", true},
        // Letters outside ASCII fold too.
        {"é", "CAFÉ.txt", true},
        // A name that is not UTF-8: found by what the panel shows of it.
        {"CAF", QByteArray("caf\xe9.txt"), true},
        {"é", QByteArray("caf\xe9.txt"), false},
        {"caf\xef\xbf\xbd.", QByteArray("caf\xe9.txt"), true},
        {"*.TXT", QByteArray("caf\xe9.txt"), true},
        {"caf?.txt", QByteArray("caf\xe9.txt"), true},
        {"", "anything", true},
    };
    for (const auto& c : cases) {
        const PanelFilter filter(QString::fromUtf8(c.typed));
        EXPECT_EQ(filter.matches(c.name), c.kept) << c.typed << " / " << c.name.toStdString();
    }
}
