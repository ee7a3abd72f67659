/*
 * Appends a real file, a folder and a missing path to a results model and compares the text of
 * their cells. The disk is then changed behind the model, which must go on showing what it read at
 * the append. Clearing the model and appending the file again shows when a fresh read takes place.
 */
#include "search/FindResultsModel.h"

#include "kit/QtPrinters.h"
#include "kit/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(FindResultsModel, ARowShowsTheFileAsItWasWhenFound) {
    TempTree tree({"notes.txt=hello world", "docs/"});
    FindResultsModel model;
    model.append({Location::local(tree.path("notes.txt")), Location::local(tree.path("docs")),
                  Location::local(tree.path("gone"))});
    ASSERT_EQ(model.rowCount(), 3);
    // The rows are kept sorted; each is found by its name.
    const auto rowOf = [&](const QString& name) {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.text(row, FindResultsModel::name) == name)
                return row;
        return -1;
    };
    const auto cells = [&](const char* name) {
        const int row = rowOf(QString::fromUtf8(name));
        // The time of a file made just now is not known in advance, so the date counts only as
        // present or absent.
        return QStringList{
            model.text(row, FindResultsModel::name), model.text(row, FindResultsModel::size),
            model.text(row, FindResultsModel::date).isEmpty() ? QStringLiteral("no date")
                                                              : QStringLiteral("a date")};
    };
    const QStringList notes{QStringLiteral("notes.txt"), QStringLiteral("11 bytes"),
                            QStringLiteral("a date")};
    // A folder has an empty size, whereas a path that does not exist reads as 0 bytes and has no
    // date.
    const QStringList docs{QStringLiteral("docs"), QString(), QStringLiteral("a date")};
    const QStringList gone{QStringLiteral("gone"), QStringLiteral("0 bytes"),
                           QStringLiteral("no date")};
    EXPECT_EQ(cells("notes.txt"), notes);
    EXPECT_EQ(cells("docs"), docs);
    EXPECT_EQ(cells("gone"), gone);
    EXPECT_EQ(model.text(rowOf(QStringLiteral("notes.txt")), FindResultsModel::folder),
              QFile::decodeName(tree.path()));

    // Asking again, after the files changed, reads nothing anew.
    ASSERT_EQ(::truncate(tree.path("notes.txt").constData(), 0), 0);
    // The folder is empty, so rmdir can remove it; a fresh read would now find no date.
    ASSERT_EQ(::rmdir(tree.path("docs").constData()), 0);
    EXPECT_EQ(cells("notes.txt"), notes);
    EXPECT_EQ(cells("docs"), docs);
    EXPECT_EQ(model
                  .data(model.index(rowOf(QStringLiteral("notes.txt")), FindResultsModel::size),
                        Qt::DisplayRole)
                  .toString(),
              QStringLiteral("11 bytes"));

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    model.append({Location::local(tree.path("notes.txt"))});
    EXPECT_EQ(model.text(0, FindResultsModel::size), QStringLiteral("0 bytes"))
        << "a location found again is read again";
}
