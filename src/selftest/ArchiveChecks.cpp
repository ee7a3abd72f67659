/*
 * Checks archives by round trip: small files are packed, unpacked into another folder and compared
 * by content. One check is registered for each of three formats, and a further one covers a
 * password-protected 7z, which is made by running the 7-Zip tool directly and then opened through
 * Archiver. All of them build their files in the scratch folder they are handed and report through
 * selfCheck.
 */
#include "archives/Archiver.h"
#include "selftest/SelfTest.h"

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as an empty string, so comparing with the expected text fails
// for a missing file too.
std::string readFile(const QByteArray& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

void addArchiveChecks(SelfTest& test) {
    // The lambda keeps only the pointer, which stays valid when the check runs later because it
    // points to a string literal.
    for (const char* extension : {".zip", ".tar.gz", ".7z"}) {
        test.add(QStringLiteral("archives: %1 packs and unpacks a folder and a \"-\" name")
                     .arg(QLatin1String(extension)),
                 [extension](const QByteArray& dir) {
                     const QByteArray in = dir + "/in";
                     const QByteArray out = dir + "/out";
                     selfCheck(::mkdir(in.constData(), 0755) == 0 &&
                                   ::mkdir((in + "/folder").constData(), 0755) == 0 &&
                                   ::mkdir(out.constData(), 0755) == 0,
                               QStringLiteral("cannot make the fixture"));
                     std::ofstream((in + "/folder/inner").toStdString()) << "inside";
                     std::ofstream((in + "/-dash").toStdString()) << "dash";
                     TaskContext context;
                     const Location archive = Location::local(dir + "/x" + extension);
                     // The names are relative to the "in" folder; "folder" has to bring its inner
                     // file along, and "-dash" must not be taken for an option by a command-line
                     // tool.
                     Archiver::pack({"folder", "-dash"}, Location::local(in), archive, context);
                     Archiver::unpack(archive, Location::local(out), std::nullopt, context);
                     selfCheck(readFile(out + "/folder/inner") == "inside" &&
                                   readFile(out + "/-dash") == "dash",
                               QStringLiteral("the unpacked items differ"));
                 });
    }
    test.add(QStringLiteral("archives: an encrypted archive asks for its password"),
             [](const QByteArray& dir) {
                 std::ofstream((dir + "/secret").toStdString()) << "content";
                 TaskContext context;
                 const QByteArray archive = dir + "/locked.7z";
                 const auto sevenZip = Archiver::sevenZipTool();
                 selfCheck(sevenZip.has_value(), QStringLiteral("7zz is missing (package 7zip)"));
                 // A bare -p makes 7-Zip ask for the password, and the two input lines answer the
                 // prompt and its repeat. With -mhe=on the file names are encrypted as well, so
                 // even a listing needs the password.
                 context.run(*sevenZip, {"a", "-p", "-mhe=on", "-bso0", "-bsp0", archive, "secret"},
                             {}, dir, QByteArray("pw\npw\n"));
                 ::mkdir((dir + "/out").constData(), 0755);
                 // The first attempt gives no password and must throw. The check succeeds only
                 // through the return inside the handler.
                 try {
                     Archiver::unpack(Location::local(archive), Location::local(dir + "/out"),
                                      std::nullopt, context);
                 } catch (const Archiver::PasswordError& e) {
                     selfCheck(e.kind() == Archiver::PasswordError::required,
                               QStringLiteral("wrong kind: ") + e.description());
                     // Still no password up front: this time the callback supplies it when asked.
                     std::optional<QString> password;
                     Archiver::unpack(
                         Location::local(archive), Location::local(dir + "/out"), password,
                         [](bool) { return std::optional<QString>(QStringLiteral("pw")); },
                         context);
                     selfCheck(readFile(dir + "/out/secret") == "content",
                               QStringLiteral("the unpacked file differs"));
                     return;
                 }
                 // Reached only if the first unpack came back without a PasswordError.
                 selfCheck(false, QStringLiteral("no password was asked for"));
             });
}
