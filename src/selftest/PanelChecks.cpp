/*
 * Takes one scratch folder through the panel's path from disk to selection: PanelLoader lists it,
 * PanelModel sorts and filters the items, then marks are set by pattern and inverted. The file
 * names are picked so that each rule shows in the result: letter case, numbers inside names, a
 * hidden file and a name that is not UTF-8. The steps build on each other, as the inverted marks
 * depend on the pattern marks before them.
 */
#include "panels/PanelLoader.h"
#include "panels/PanelModel.h"
#include "selftest/SelfTest.h"
#include "tasks/TaskContext.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void makeFile(const QByteArray& path, qint64 size) {
    // ftruncate gives the file its size without any data being written; a new file reads as zeros.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    selfCheck(fd >= 0 && ::ftruncate(fd, size) == 0, QStringLiteral("cannot create a file"));
    ::close(fd);
}

QString rowNames(const PanelModel& model) {
    QStringList names;
    for (int row = 0; row < model.count(); ++row)
        names.append(QString::fromUtf8(model.item(row).name));
    return names.join(QLatin1Char(' '));
}
} // namespace

void addPanelChecks(SelfTest& test) {
    test.add(QStringLiteral("panels: a panel model lists, sorts and marks a temporary folder"),
             [](const QByteArray& dir) {
                 selfCheck(::mkdir((dir + "/b").constData(), 0755) == 0 &&
                               ::mkdir((dir + "/A").constData(), 0755) == 0,
                           QStringLiteral("cannot create folders"));
                 makeFile(dir + "/file10", 1000);
                 makeFile(dir + "/file2", 1000);
                 makeFile(dir + "/c.txt", 500);
                 makeFile(dir + "/.profile", 1);
                 // The byte 0xFF never occurs in valid UTF-8, and the name also holds a line break
                 // and an upper-case extension.
                 makeFile(dir + "/odd\xff\nname.TXT", 20);

                 TaskContext context;
                 const PanelLoader::Result listed =
                     PanelLoader::listing(Location::local(dir), false, context);
                 // Two folders and five files: the loader reports .profile as well, and leaving it
                 // out is up to the model.
                 selfCheck(listed.ok() && listed.items.size() == 7,
                           QStringLiteral("listing failed or incomplete"));
                 PanelModel model;
                 model.setListing(listed.items);
                 model.rebuild();
                 const QString order = rowNames(model);
                 // Folders come first, case is ignored, and file2 precedes file10 because digits
                 // compare as numbers. U+FFFD is what fromUtf8 puts in place of the 0xFF byte.
                 selfCheck(order == QStringLiteral("A b c.txt file2 file10 odd\uFFFD\nname.TXT"),
                           QStringLiteral("wrong order: ") + order);

                 // A blank separates the two patterns. "*.txt" must also match name.TXT, and
                 // "file1?" matches file10 but not file2.
                 model.mark(QStringLiteral("*.txt file1?"), true);
                 const QList<FileItem> marked = model.operationItems(0);
                 // The path is compared as raw bytes, since the decoded name with U+FFFD would not
                 // find the file on disk.
                 selfCheck(marked.size() == 3 && marked[0].name == "c.txt" &&
                               marked[1].name == "file10" &&
                               marked[2].url.path() == dir + "/odd\xff\nname.TXT",
                           QStringLiteral("wrong marks"));
                 model.invertMarks();
                 // The scratch folder is removed by name-decoding code that
                 // cannot remove a name that is not UTF-8.
                 ::unlink((dir + "/odd\xff\nname.TXT").constData());
                 // Six shown rows less the three marked ones. The hidden .profile must not become
                 // marked by inverting.
                 selfCheck(model.marks() == QSet<QByteArray>{"A", "b", "file2"},
                           QStringLiteral("wrong inverted marks"));
             });
}
