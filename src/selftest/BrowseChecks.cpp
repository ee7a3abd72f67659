/*
 * Registers two self-checks that work in a scratch folder passed to them as dir. The first builds
 * a tar inside a zip, unpacks the zip into a new root and then the tar out of that root, reads the
 * innermost file, and checks that removing each root takes its surrounding folder away too. The
 * second toggles folders in a hotlist kept in a settings file of its own.
 */
#include "archives/Archiver.h"
#include "base/FileStatus.h"
#include "base/PathNames.h"
#include "panels/ArchiveCopy.h"
#include "panels/Hotlist.h"
#include "selftest/SelfTest.h"
#include "settings/Preferences.h"
#include "tasks/TaskContext.h"

#include <QFile>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {
// A file that cannot be opened gives an empty string, so it fails a comparison with known text and
// needs no check of its own.
std::string contents(const QByteArray& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

void addBrowseChecks(SelfTest& test) {
    test.add(QStringLiteral("archives: an archive and one inside it, opened and left, leave "
                            "no temporary folder behind"),
             [](const QByteArray& dir) {
                 selfCheck(::mkdir((dir + "/inner").constData(), 0755) == 0 &&
                               ::mkdir((dir + "/outer").constData(), 0755) == 0,
                           QStringLiteral("cannot make the fixture"));
                 std::ofstream((dir + "/inner/readme").toStdString()) << "inside";
                 TaskContext context;
                 Archiver::pack({"readme"}, Location::local(dir + "/inner"),
                                Location::local(dir + "/outer/inner.tar"), context);
                 Archiver::pack({"inner.tar"}, Location::local(dir + "/outer"),
                                Location::local(dir + "/x.zip"), context);
                 const Archiver::Ask noPassword = [](bool) { return std::nullopt; };

                 const QByteArray outer = ArchiveCopy::newRoot("x.zip");
                 ArchiveCopy::make(Location::local(dir + "/x.zip"), Location::local(outer),
                                   noPassword, context);
                 // The order matters: the tar can be reached only inside the first copy, so outer
                 // has to be filled before this one.
                 const QByteArray inner = ArchiveCopy::newRoot("inner.tar");
                 ArchiveCopy::make(Location::local(outer + "/inner.tar"), Location::local(inner),
                                   noPassword, context);
                 selfCheck(contents(inner + "/readme") == "inside",
                           QStringLiteral("the nested archive's file differs"));
                 for (const QByteArray& root : {inner, outer}) {
                     ArchiveCopy::removeRoot(root);
                     // Looks at the folder around the root, since an empty one left there would
                     // still be a temporary folder behind.
                     const QByteArray privateFolder = PathNames::standardized(root + "/..");
                     selfCheck(!FileStatus::exists(privateFolder),
                               QStringLiteral("left behind: ") + QFile::decodeName(privateFolder));
                 }
             });
    test.add(QStringLiteral("panels: the hotlist adds and removes a folder"),
             [](const QByteArray& dir) {
                 Preferences store(QFile::decodeName(dir + "/hotlist.conf"));
                 const Location a = Location::local(dir + "/a");
                 const Location b = Location::local(dir + "/b");
                 // Two toggles of a cancel out, one of b stays, so the expected list is just b.
                 Hotlist::toggle(store, a);
                 Hotlist::toggle(store, b);
                 Hotlist::toggle(store, a);
                 selfCheck(Hotlist::paths(store) == QByteArrayList{b.path()},
                           QStringLiteral("the hotlist holds the wrong folders"));
             });
}
