#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>

#include <memory>

// The private folder of one running instance of the program, where it keeps
// the copies of opened archives and the files it downloads for viewing.
// Several instances and several users run at once, so nothing temporary is
// shared: each user has a folder of their own (see userFolder()), and in it
// each running instance has one "instance-XXXXXXXX" folder holding a file
// "lock" that the instance keeps locked (flock) for as long as it runs. The
// kernel drops the lock when the process ends, however it ends, so a folder
// whose lock is free belongs to an instance that is gone, and only such
// folders are ever removed (removeAbandoned).
//
//   $XDG_RUNTIME_DIR/quorvane/instance-1a2b3c4d/lock
//   $XDG_RUNTIME_DIR/quorvane/instance-1a2b3c4d/wexlo-archive/...
class InstanceFolder {
public:
    // Makes a new instance folder in the per-user folder `userFolder` and
    // holds its lock until the object goes. Throws Error when `userFolder` is
    // not a private folder of this user or the folder cannot be made.
    explicit InstanceFolder(const QByteArray& userFolder);
    // Releases the lock. A folder holding nothing but empty folders goes
    // with it; anything else stays for removeAbandoned at the next launch
    // (files downloaded for viewing may still be open in another program).
    ~InstanceFolder();
    InstanceFolder(const InstanceFolder&) = delete;
    InstanceFolder& operator=(const InstanceFolder&) = delete;

    const QByteArray& path() const { return m_path; }
    // The folder's own name ("instance-" and 8 hexadecimal characters).
    const QByteArray& name() const { return m_name; }
    // Whether the folder is still there (something outside the program may
    // have deleted it while the instance ran).
    bool exists() const;
    // Deletes `entry` (a file or a whole folder) inside this folder, relative
    // to the folder's descriptor; a missing entry or a failure is ignored.
    void removeEntry(const QByteArray& entry) const;

    // The per-user folder, made (mode 0700) when missing: "quorvane" in
    // $XDG_RUNTIME_DIR when that is a private folder of this user, else
    // "quorvane-UID" in the temporary folder. One that is a link, not a
    // folder, or someone else's is refused with an Error, never used.
    static QByteArray userFolder();
    // Removes the instance folders in `userFolder` whose instance has ended
    // (their lock is free); the folders of running instances, this one's
    // among them, are kept. Returns how many were removed; failures are
    // ignored. Throws Error only when `userFolder` itself is refused.
    static int removeAbandoned(const QByteArray& userFolder);

    // This process's instance folder, made in userFolder() on first use and
    // kept for the life of the process (made anew if something deleted it).
    // Throws Error when the per-user folder is refused; the next call tries
    // again.
    static std::shared_ptr<InstanceFolder> current();
    // The same, but only when it has been made (null otherwise): nothing is
    // created.
    static std::shared_ptr<InstanceFolder> currentIfMade();

private:
    QByteArray m_path;
    QByteArray m_name;
    UniqueFd m_user;
    UniqueFd m_folder; // held with a shared lock, see the .cpp
    UniqueFd m_lock;
};
