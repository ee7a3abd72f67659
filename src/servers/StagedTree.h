#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

class TaskContext;

// A server folder tree that a client downloads whole into a private folder
// beside its target (mode 0700, same file system), and that then moves into
// the target item by item: only what the server's listing named is moved, so
// a name the listing left out never reaches the target, and a file appears
// under its final name only once it is complete. Whatever is not moved, on
// every path out (success, skip, failure, cancel), goes with the private
// folder when the object ends.
class StagedTree {
public:
    struct Node {
        QByteArray name;
        bool isDirectory = false;
        qint64 size = 0;
        QList<Node> children;
    };

    enum class Answer { replace, skip };
    // Asked for a file whose name is taken in the target; `existing` is the
    // target's path. Throwing (Cancelled) ends the move.
    using OnConflict = std::function<Answer(const QByteArray& existing)>;
    // Called with each file's staged path and its path below the tree's root
    // just before it moves into place.
    using Arriving = std::function<void(const QByteArray& staged, const QByteArray& relative)>;

    // Makes the private folder in the folder that is to hold `target`, which
    // must exist.
    explicit StagedTree(const QByteArray& target);
    ~StagedTree();
    StagedTree(const StagedTree&) = delete;
    StagedTree& operator=(const StagedTree&) = delete;

    // Where the client is to create the tree: a name inside the private
    // folder that is not there yet.
    const QByteArray& root() const { return m_root; }

    // Moves the items of `listing` (the root's children) that arrived into
    // the target, which is made when missing, folders merging into folders
    // there. A file onto a folder or a folder onto a file fails with the
    // item's path; a listed item that is not there (gone from the server
    // since its listing) is left out. Returns the bytes of the files moved.
    qint64 settle(const QList<Node>& listing, const OnConflict& onConflict,
                  const Arriving& arriving, TaskContext& ctx);

private:
    qint64 settleFolder(int from, int to, const QList<Node>& listing, const QByteArray& relative,
                        const OnConflict& onConflict, const Arriving& arriving, TaskContext& ctx);

    const QByteArray m_target;
    QByteArray m_folder; // the private folder
    QByteArray m_root;
};
