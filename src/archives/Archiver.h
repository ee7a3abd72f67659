#pragma once

#include "base/Error.h"
#include "base/Location.h"
#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>
#include <optional>

// Packs and unpacks archives by driving /usr/bin/bsdtar and 7zz through a
// TaskContext, so a cancel stops the tool. Stateless apart from constants and
// the located 7zz; every operation is synchronous and belongs on a worker
// thread.
//
// Passwords never appear in an argument list (anyone can read those in
// /proc): both tools get the password on standard input, which they read when
// they run without a terminal and no password option. When no password is
// known a throw-away one is sent, so an encrypted archive fails at once
// instead of waiting.
class Archiver {
public:
    // A password problem, raised instead of the tool's own message.
    class PasswordError : public Error {
    public:
        enum Kind { required, wrong, notGiven };

        explicit PasswordError(Kind kind);
        Kind kind() const { return m_kind; }

        static inline const QString domainName = QStringLiteral("Archiver.PasswordError");

    private:
        Kind m_kind;
    };

    // Answers the password question on the main thread: the argument tells
    // whether the previous answer was wrong; no value means the user gave up.
    using Ask = std::function<std::optional<QString>(bool previousWasWrong)>;

    // The formats pack can make, then the names that count as archives.
    static const QByteArrayList& writableExtensions();
    static const QByteArrayList& readableExtensions();

    static bool isArchive(const QByteArray& name);
    // Archives a panel opens like a folder (not disk images and the like).
    static bool isBrowsable(const QByteArray& name);

    // Packs `names` (items of `in`) into `to`, the format chosen by its
    // suffix. Written under a ".NAME.XXXXXXXX.partial" name next to `to`,
    // locked while it is written, and renamed into place; never leaves that
    // partial file behind. A zip holding a name that is not UTF-8 stores
    // every name as its bytes, without the UTF-8 mark; such a name refuses a
    // 7z archive with an error naming the item, before anything is written.
    static void pack(const QByteArrayList& names, const Location& in, const Location& to,
                     TaskContext& context);

    // Unpacks into `into`. The tool writes into a private staging folder
    // there; only a complete, successful unpack is moved into place, so a
    // failed one (a wrong password included) changes nothing in `into`, and
    // nothing outside `into` is ever written. Stale temporaries that a killed
    // run left in `into` are removed first. Absolute link targets stay as the
    // archive holds them.
    static void unpack(const Location& archive, const Location& into,
                       const std::optional<QString>& password, TaskContext& context);
    // The same, asking for a password until one fits or the user gives up.
    // `password` is tried first and holds the one that worked afterwards.
    static void unpack(const Location& archive, const Location& into,
                       std::optional<QString>& password, const Ask& ask, TaskContext& context);

    // Gives everything below `into` (not `into` itself) the download mark of
    // `from`, without following links. Failures are ignored.
    static void inheritQuarantine(const Location& from, const Location& into);

    // "wexlo-archive" in this instance's private folder (InstanceFolder):
    // where opened archives are unpacked. Throws Error when the user's
    // private folder is refused.
    static QByteArray temporaryFolder();
    // Removes the folders of instances that have ended and this instance's
    // own archive copies; other running instances' folders are kept.
    // Failures are ignored.
    static void cleanTemporaryFolders();

    static QByteArray tarTool();
    // 7zz next to our executable, else the system's; absent when neither exists.
    static std::optional<QByteArray> sevenZipTool();
    // For tests: pretend 7zz is at `tool`, or is missing (nullopt), until
    // the override is cleared.
    static void overrideSevenZipTool(const std::optional<QByteArray>& tool);
    static void clearSevenZipOverride();
};
