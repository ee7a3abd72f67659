#pragma once

#include "base/Error.h"
#include "base/Location.h"
#include "servers/RemoteEntry.h"
#include "servers/RemoteLogin.h"
#include "servers/RemoteTransport.h"
#include "servers/StagedTree.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class RemoteTransport;
class TaskContext;

// One login on an SFTP or FTP server and every operation the panels and the
// server commands perform there. It holds no connection: each operation goes
// through the protocol's transport (SftpTransport, FtpTransport), which runs
// the system's client anew, or, inside a Batch, through one client kept
// running for the job; the session walks folder trees, keeps downloads in
// temporary files until they are complete, and keeps the table of open
// sessions.
//
// Server paths are bytes beginning with "/": the server's own paths on SFTP,
// paths below the login folder on FTP. Names from a server are bytes too.
//
// The operations block and belong on a task's background thread; several
// tasks may use one session at once (it has no mutable state). The table of
// open sessions belongs to the main thread.
class RemoteSession : public std::enable_shared_from_this<RemoteSession> {
public:
    enum class Proto { sftp, ftp };

    static QString rawText(Proto proto);
    static std::optional<Proto> protoFromRawText(const QString& text);
    // The raw text in capitals: "SFTP", "FTP".
    static QString title(Proto proto);
    static int defaultPort(Proto proto);
    static QList<Proto> allProtos() { return {Proto::sftp, Proto::ftp}; }

    // host as typed (an IPv6 address in square brackets); an empty user means
    // keys and the agent on SFTP and "anonymous" on FTP.
    static std::shared_ptr<RemoteSession> create(Proto proto, QString host, int port, QString user,
                                                 QString password);
    ~RemoteSession();

    Proto proto() const { return m_proto; }
    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    const QString& user() const { return m_user; }
    QString password() const;

    // Where a new password comes from when the server refuses the one the
    // session has, as after its shared connection died and the password was
    // changed meanwhile. `ask` runs on the main thread and returns the new
    // password, or none when the user gave up; `accepted` runs there too once
    // an operation has succeeded with it. Without a source a refusal is the
    // operation's error.
    struct PasswordSource {
        std::function<std::optional<QString>()> ask;
        std::function<void(const QString&)> accepted;
    };
    // Main thread only, before operations run.
    void setPasswordSource(PasswordSource source);

    // Validates the login, proves it works and enters the session into the
    // table. From a worker the entry is made on the main thread while the
    // worker waits, so the main thread must be running its event loop (as it
    // does under the modal wait). Returns the start folder.
    QByteArray connect(TaskContext& ctx);
    QList<RemoteEntry> list(const QByteArray& path, TaskContext& ctx);
    // Copies a server file or folder tree to a local path. A file arrives
    // through a temporary file next to the target (a folder tree through a
    // private temporary folder there) and is renamed into place, so the
    // target never exists half-written. A folder merges into one that is
    // there; a file whose name is taken is replaced, or, with `onConflict`,
    // replaced or kept as it answers.
    void download(const QByteArray& path, bool isDirectory, const QByteArray& localTarget,
                  TaskContext& ctx, const StagedTree::OnConflict& onConflict = {});
    // Copies a local file or folder tree (hidden entries included) to a
    // server path; a folder merges into an existing one, and a file onto a
    // folder's name fails with POSIX EISDIR. Each file goes up under a hidden
    // temporary name beside its target and is renamed onto it once whole (a
    // small tree into a temporary folder, renamed into place), so a server
    // file is only ever replaced by a complete one; a cancel or a failure
    // removes what the temporary names hold.
    void upload(const QByteArray& localPath, const QByteArray& path, TaskContext& ctx);
    void rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx);
    // Removes a file, or a folder with everything in it, depth first. A link
    // is removed as a file, never followed. ("delete" is a C++ keyword.)
    void remove(const QByteArray& path, bool isDirectory, TaskContext& ctx);
    // A folder already there throws POSIX EEXIST; any other refusal throws
    // the server's answer.
    void makeDirectory(const QByteArray& path, TaskContext& ctx);

    // The location of a server path on this session (port always given).
    Location url(const QByteArray& path) const;
    // Throws Error code 5 for a host, user or password a tool could misread.
    void validateLogin() const;

    // Main thread only: the open session for a location, or none.
    static std::shared_ptr<RemoteSession> session(const Location& location);
    // scheme "://" user "@" host ":" port; the at-sign stands for an empty user.
    static QString key(const Location& location);
    // What people see for a server location: no port, "/" for an empty path.
    static QString display(const Location& location);
    // Main thread only: forgets every open session and ends the shared SSH
    // connections by removing their control sockets.
    static void forgetAll();
    // Whether an error means the server refused the login.
    static bool isLoginFailure(const Error& error);

    // While one lives on a thread, the session's operations on that thread
    // share one batch of its transport (on SFTP one running client) instead
    // of starting the client for each. A job makes one around its items; the
    // tree walks make their own when there is none. Only for the thread that
    // makes it, and inside the session's lifetime.
    class Batch {
    public:
        explicit Batch(const RemoteSession& session);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        friend class RemoteSession;
        const RemoteSession* const m_session;
        bool m_owner = false; // false when an outer one serves the session
        // Made anew with a new password; none where the protocol has no batch.
        std::shared_ptr<const RemoteTransport> m_transport;
        int m_generation = 0;
        Batch* const m_outer;
        // The server folders single files were uploaded into, as listed
        // the first time: one listing per folder and job, however many
        // files go there.
        QHash<QByteArray, QList<RemoteEntry>> m_uploadFolders;
    };

private:
    RemoteSession(Proto proto, RemoteLogin login);

    void downloadFile(const QByteArray& path, const QByteArray& localTarget, TaskContext& ctx,
                      const StagedTree::OnConflict& onConflict);
    // A folder tree by the walk: a listing per folder, a get per file.
    void downloadWalking(const QByteArray& path, const QByteArray& localTarget, TaskContext& ctx,
                         const StagedTree::OnConflict& onConflict);
    // A folder tree through the transport's tree get into a StagedTree;
    // false when that get failed (the walk then tells which file it was).
    bool downloadStaged(const QByteArray& path, const QByteArray& localTarget, TaskContext& ctx,
                        const StagedTree::OnConflict& onConflict);
    // The folders and files below a server folder, by listing each folder;
    // `links` gets each link's server path and its path below the folder
    // ("/" first).
    QList<StagedTree::Node> listTree(const QByteArray& path, const QByteArray& relative,
                                     TaskContext& ctx, QList<RemoteTransport::FileCopy>& links);
    struct FileCopy {
        QByteArray from;
        QByteArray to;
        QByteArray temporary = {}; // uploads: the name it goes up under first
    };
    // Small server files to local paths, together, each through its
    // temporary file; the first failure ends them.
    void downloadFiles(const QList<FileCopy>& files, TaskContext& ctx,
                       const StagedTree::OnConflict& onConflict);
    // What a server folder held when this thread's batch first uploaded a
    // single file into it (none when it could not be listed).
    QList<RemoteEntry> uploadFolder(const QByteArray& folder, TaskContext& ctx);
    // After a change of our own on the server those listings are old.
    void forgetUploadFolders() const;
    // The batch on this thread whose client serves this session, if any.
    Batch* owningBatch() const;
    // A local file to a server path through a temporary name beside it.
    void uploadFile(const QByteArray& localPath, const QByteArray& path, qint64 size,
                    TaskContext& ctx);
    struct LocalTree;
    static void scanLocalTree(const QByteArray& folder, const QByteArray& relative, int depth,
                              LocalTree& tree);
    // A local folder tree through the transport's tree put into a temporary
    // folder beside `path`, then renamed into place, or, onto a folder that
    // is there, entry by entry into it; false when the put failed (the walk
    // then tells which file it was) or the folder's parent cannot be listed.
    bool uploadWhole(const QByteArray& localPath, const QByteArray& path, const LocalTree& tree,
                     TaskContext& ctx);
    // What the tree put left in `staged` for the local folder, moved into
    // the server folder `target`, which holds `inside`.
    void mergeStaged(const QByteArray& localFolder, const QByteArray& staged,
                     const QByteArray& target, const QList<RemoteEntry>& inside, TaskContext& ctx);
    // Local files (not folders) to server paths, together, each through its
    // temporary name where it has one; the first failure ends them, and no
    // temporary name is left behind.
    void uploadFiles(const QList<FileCopy>& files, const QList<qint64>& sizes, TaskContext& ctx);
    // What unfinished uploads left, removed as far as the server lets us,
    // even after a cancel; failures are not reported.
    void dropTemporaries(const QList<QByteArray>& paths) const;
    void dropTemporaryFolder(const QByteArray& path);
    // A downloaded temporary file takes its place (or is dropped when
    // `onConflict` keeps the file there).
    void arrived(const QByteArray& path, const QByteArray& temporary, const QByteArray& localTarget,
                 qint64 base, TaskContext& ctx, const StagedTree::OnConflict& onConflict) const;
    // From this size on a file is downloaded alone, with its progress shown.
    static constexpr qint64 largeFileSize = 1 << 20;
    void registerSession();
    // The transport of this thread's batch for this session, else the shared one.
    std::shared_ptr<const RemoteTransport> transport() const;
    // Runs one step on the transport; a step the server refuses for its
    // login asks the password source, and runs again with the new password.
    template <typename Step>
    auto withLogin(Step step) -> decltype(step(std::declval<const RemoteTransport&>()));
    // Asks for a new password after a step made with the login of
    // `refusedGeneration` was refused; true at once when a new one came
    // meanwhile, false when there is none (no source, or the user gave up).
    bool renewPassword(int refusedGeneration);
    int generation() const;
    void announceAccepted();

    const Proto m_proto;
    const QString m_host;
    const int m_port;
    const QString m_user;
    PasswordSource m_passwordSource;
    // The login and its transport change together when a new password comes.
    mutable std::mutex m_loginLock;
    RemoteLogin m_login;
    std::shared_ptr<const RemoteTransport> m_transport;
    int m_generation = 0;                 // how many new passwords came
    std::optional<QString> m_unconfirmed; // a new password no step has used yet
    std::mutex m_askLock;                 // one question at a time
};
