/*
 * Builds a map of a server folder by listing it and then, depth first, each folder in it that the
 * filter accepts. Paths in the map are relative to the root, while each listing is asked for by
 * full path, so readFolder carries a prefix and turns it into the folder to list. All calls add to
 * one tree, whose size also serves as the count of items done.
 */
#include "sync/RemoteTree.h"

#include "base/Error.h"
#include "servers/RemoteSession.h"
#include "sync/SyncFilter.h"
#include "tasks/TaskContext.h"

namespace {

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    // The test keeps a root of "/" from giving "//a" instead of "/a".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

void readFolder(RemoteSession& session, const QByteArray& root, const QByteArray& prefix,
                const SyncFilter& filter, TaskContext& context, SyncTree& tree) {
    // The prefix ends in "/", which is cut off for the listing: root "/srv" and prefix "a/b/" give
    // "/srv/a/b".
    const QByteArray folder = prefix.isEmpty() ? root : joined(root, prefix.chopped(1));
    for (const RemoteEntry& remote : session.list(folder, context)) {
        if (context.checkpoint())
            throw Cancelled();
        // These two must go before the recursion, or the walk would list the same folder, or its
        // parent, again and again.
        if (remote.name == "." || remote.name == "..")
            continue;
        // The link test wins over isDirectory, so an entry with both flags set is recorded as a
        // link and not entered.
        const bool isFolder = remote.isDirectory && !remote.isSymlink;
        if (isFolder ? !filter.acceptsFolder(remote.name) : !filter.acceptsFile(remote.name))
            continue;
        SyncEntry entry;
        entry.kind = isFolder           ? SyncEntry::Kind::folder
                     : remote.isSymlink ? SyncEntry::Kind::link
                                        : SyncEntry::Kind::file;
        entry.size = isFolder ? 0 : remote.size;
        // A listing without a time leaves `modified` empty, which stays distinct from a time of 0.
        if (remote.modified)
            entry.modified = remote.modified->toMSecsSinceEpoch();
        const QByteArray path = prefix + remote.name;
        tree.emplace(path, entry);
        context.progress.setItemsDone(qint64(tree.size()));
        if (isFolder)
            readFolder(session, root, path + '/', filter, context, tree);
    }
}

} // namespace

namespace RemoteTree {

SyncTree read(RemoteSession& session, const QByteArray& root, const SyncFilter& filter,
              TaskContext& context) {
    // One running client for the whole walk instead of one per folder.
    const RemoteSession::Batch batch(session);
    SyncTree tree;
    readFolder(session, root, {}, filter, context, tree);
    return tree;
}

} // namespace RemoteTree
