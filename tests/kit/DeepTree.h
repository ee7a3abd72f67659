#pragma once

#include <QByteArray>

#include <functional>
#include <string>

// A chain of nested folders deeper than any path can reach (the path to its
// bottom is far longer than PATH_MAX), so it is made, and removed with the
// object, through descriptors: mkdirat and openat, one level at a time.
class DeepTree {
public:
    // Called in each folder of the chain with its descriptor and its depth
    // (1 for the top folder), after the next folder was made in it, to add
    // entries of the test's own.
    using Fill = std::function<void(int folderFd, int depth)>;

    // Makes `depth` nested folders named `name`, the top one in `parent`.
    // Throws std::runtime_error when a level cannot be made.
    DeepTree(const QByteArray& parent, int depth, const Fill& fill = {},
             const std::string& name = "d");
    ~DeepTree();
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    int depth() const { return m_depth; }
    // The path of the folder at `depth` (1 is the top): a text to compare
    // with, too long for the system to resolve below a few thousand levels.
    QByteArray path(int depth = 1) const;

private:
    QByteArray m_parent;
    std::string m_name;
    int m_depth;
};

// Removes the tree at `path` however deep it is, holding three descriptors
// at most, and giving back the rights of folders the test locked on the way.
// A link or a file at `path` is removed itself. False when something stayed.
bool removeDeepTree(const QByteArray& path);

// Writes `bytes` into a new file `name` of the open folder `folderFd`;
// throws std::runtime_error on failure.
void writeFileAt(int folderFd, const char* name, const std::string& bytes);
