/*
 * Checks which applications are offered for a MIME type and in what order, and which type a file
 * is given. The first test writes desktop entries into two data folders and then three association
 * lists, and only then calls load(), whose result all its queries go to. The entries are chosen so
 * that each is kept, dropped or moved by one particular rule. The second test needs no desktop and
 * asks for the types of files in a temporary tree.
 */
#include "FakeDesktop.h"
#include "QtPrint.h"

#include "window/MimeApplications.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
// Keeps the order of the list, so a comparison with words() checks the ranking as well as the
// membership.
QStringList ids(const QList<DesktopApplication>& applications) {
    QStringList out;
    for (const DesktopApplication& application : applications)
        out << application.id;
    return out;
}

QStringList words(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* text : texts)
        out << QString::fromUtf8(text);
    return out;
}
} // namespace

TEST(MimeApplications, FollowTheAssociationFilesAndTheEntriesOwnTypes) {
    FakeDesktop desktop;
    // The id viewer.desktop exists in both folders and the first folder wins, so the Shadowed
    // entry and its claim on image/png do not count.
    desktop.entry("first", "viewer.desktop", "Name=Viewer\nExec=viewer %f\nMimeType=text/plain;\n");
    desktop.entry("second", "viewer.desktop",
                  "Name=Shadowed\nExec=other %f\nMimeType=image/png;\n");
    desktop.entry("first", "editor.desktop", "Name=Editor\nExec=editor %U\nMimeType=text/plain;\n");
    desktop.entry("first", "legacy.desktop", "Name=Legacy\nExec=legacy %f\nMimeType=text/plain;\n");
    // Exec has no field code such as %f, so the program cannot be handed a file; it is missing
    // from forType() and from all().
    desktop.entry("first", "nofiles.desktop", "Name=Tool\nExec=tool\nMimeType=text/plain;\n");
    desktop.entry("first", "quiet.desktop",
                  "Name=Quiet\nExec=quiet %f\nNoDisplay=true\nMimeType=text/plain;\n");
    // Hidden=true in the earlier folder also masks the complete entry of the same id in the second
    // folder, so find() has nothing for it.
    desktop.entry("first", "gone.desktop", "Hidden=true\n");
    desktop.entry("second", "gone.desktop", "Name=Gone\nExec=gone %f\nMimeType=text/plain;\n");
    desktop.entry("second", "dropped.desktop",
                  "Name=Dropped\nExec=dropped %f\nMimeType=text/plain;\n");
    desktop.entry("first", "picture.desktop",
                  "Name=Picture\nExec=picture %f\nMimeType=image/png;\n");
    // An entry in a subfolder gets an id with a dash for the slash: sub/nested.desktop becomes
    // sub-nested.desktop.
    desktop.entry("first", "sub/nested.desktop",
                  "Name=Nested\nExec=nested %F\nMimeType=text/x-csrc;\n");
    desktop.entry("second", "alias.desktop", "Name=Alias\nExec=alias %f\nMimeType=text/x-c;\n");
    desktop.entry("first", "hexer.desktop",
                  "Name=Hexer\nExec=hexer %f\nMimeType=application/octet-stream;\n");
    // The user's choices, then the desktop-specific default, then the data
    // folder's own list, whose removal reaches the later folder only.
    FakeDesktop::write(FakeDesktop::configHome() + QStringLiteral("/mimeapps.list"),
                       "[Default Applications]\ntext/plain=missing.desktop;editor.desktop;\n"
                       "[Added Associations]\ntext/plain=picture.desktop;\n"
                       "[Removed Associations]\ntext/plain=legacy.desktop;\n");
    // The entry of viewer.desktop that counts lists only text/plain, so this default alone brings
    // it into the image/png list, ahead of picture.desktop.
    FakeDesktop::write(FakeDesktop::configHome() + QStringLiteral("/test-mimeapps.list"),
                       "[Default Applications]\nimage/png=viewer.desktop\n");
    FakeDesktop::write(desktop.tree.path("first/applications/mimeapps.list"),
                       "[Removed Associations]\ntext/plain=dropped.desktop;\n");

    const MimeApplications apps = MimeApplications::load();
    // missing.desktop has no entry and is passed over, so the next default, editor.desktop, leads.
    // It also claims text/plain itself, yet appears once.
    EXPECT_EQ(ids(apps.forType(QStringLiteral("text/plain"))),
              words({"editor.desktop", "picture.desktop", "viewer.desktop"}))
        << "the default, the added one, then the entries' own (first folder wins), without the "
           "removed, hidden, undisplayed ones and the one that takes no files";
    EXPECT_EQ(ids(apps.forType(QStringLiteral("text/x-csrc"))),
              words({"sub-nested.desktop", "alias.desktop", "editor.desktop", "picture.desktop",
                     "viewer.desktop"}))
        << "its own and its alias's (by folder), then those of text/plain, its parent";
    EXPECT_EQ(ids(apps.forType(QStringLiteral("image/png"))),
              words({"viewer.desktop", "picture.desktop"}))
        << "the desktop's own default first; not the entry for any stream of bytes";
    EXPECT_EQ(ids(apps.forType(QStringLiteral("application/octet-stream"))),
              words({"hexer.desktop"}));
    // An unknown type yields an empty list, not an error.
    EXPECT_TRUE(apps.forType(QStringLiteral("application/x-no-such-type")).isEmpty());
    // The name tells the two viewer.desktop entries apart: Viewer comes from the first folder,
    // Shadowed would come from the second.
    EXPECT_EQ(apps.find(QStringLiteral("viewer.desktop"))->entry.name, QStringLiteral("Viewer"));
    EXPECT_FALSE(apps.find(QStringLiteral("gone.desktop")));

    const QStringList all = ids(apps.all());
    EXPECT_TRUE(all.contains(QStringLiteral("dropped.desktop"))) << "removal is per type";
    EXPECT_FALSE(all.contains(QStringLiteral("nofiles.desktop")));
    EXPECT_FALSE(all.contains(QStringLiteral("quiet.desktop")));
    EXPECT_EQ(all.first(), QStringLiteral("alias.desktop")) << "by name";
}

TEST(MimeApplications, AFileIsTypedByItsNameAndContentsWhateverItsBytes) {
    TempTree tree({"notes.txt=hello", "folder/", "plain=just words\n"});
    EXPECT_EQ(MimeApplications::typeOfFile(tree.path("notes.txt")), QStringLiteral("text/plain"));
    EXPECT_EQ(MimeApplications::typeOfFile(tree.path("folder")), QStringLiteral("inode/directory"));
    // No extension here, so the type has to come from the text inside.
    EXPECT_EQ(MimeApplications::typeOfFile(tree.path("plain")), QStringLiteral("text/plain"));
    // The byte 0xff is not valid UTF-8, so the path must reach the file system as raw bytes. A
    // lossy conversion to QString would name a file that does not exist.
    FakeDesktop::write(tree.path("odd\xff.png"), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(MimeApplications::typeOfFile(tree.path("odd\xff.png")), QStringLiteral("image/png"));
}
