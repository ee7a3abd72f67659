/*
 * Runs FileSearch twice over the same small tree, once by name pattern and once by text, and
 * compares the paths it reports. Both searches must ignore case and descend into the subfolder.
 * One file places its match across two chunks, so that matching each chunk alone would miss it.
 */
#include "search/FileSearch.h"
#include "selftest/SelfTest.h"

#include <algorithm>
#include <fstream>

#include <sys/stat.h>

void addSearchChecks(SelfTest& test) {
    test.add(QStringLiteral("search: names and contents are found, across the 1 MiB boundary"),
             [](const QByteArray& dir) {
                 selfCheck(::mkdir((dir + "/sub").constData(), 0755) == 0,
                           QStringLiteral("cannot make the fixture"));
                 std::ofstream((dir + "/notes.txt").toStdString()) << "Hello World, needle inside";
                 std::ofstream((dir + "/sub/Report.TXT").toStdString()) << "numbers";
                 // The text starts three bytes before the end of the first chunk: "NEE" falls into
                 // that chunk and "DLE" into the next.
                 std::ofstream((dir + "/sub/data.bin").toStdString(), std::ios::binary)
                     << std::string(FileSearch::chunkSize - 3, 'x') << "NEEDLE";
                 // The search is taken by value, so setting its folder leaves the caller's object
                 // alone.
                 const auto find = [&](FileSearch search) {
                     search.folder = Location::local(dir);
                     QByteArrayList found;
                     // The first callback never asks to stop. Hits lose the scratch folder's path,
                     // leaving for example "/sub/data.bin".
                     search.run([] { return false; }, [](const Location&) {},
                                [&](const Location& l) { found.append(l.path().mid(dir.size())); });
                     // Sorting frees the expected lists from the order in which folders are
                     // walked.
                     std::sort(found.begin(), found.end());
                     return found;
                 };
                 FileSearch byName;
                 byName.patterns = FileSearch::parsePatterns(QStringLiteral("*.txt"));
                 FileSearch byText;
                 byText.text = QStringLiteral("needle");
                 const QByteArrayList names = find(byName);
                 const QByteArrayList texts = find(byText);
                 selfCheck(names == QByteArrayList{"/notes.txt", "/sub/Report.TXT"},
                           QStringLiteral("by name: ") + QString::fromUtf8(names.join(' ')));
                 selfCheck(texts == QByteArrayList{"/notes.txt", "/sub/data.bin"},
                           QStringLiteral("by content: ") + QString::fromUtf8(texts.join(' ')));
             });
}
