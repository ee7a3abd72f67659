#pragma once

#include <QByteArray>

#include <initializer_list>
#include <string>

// A fixture tree in a fresh temporary folder, described in short lines and
// removed with the object. Names are bytes, so any file name can be written.
//   "dir/"            a folder (parents are made as needed)
//   "file"            an empty file
//   "file=text"       a file holding text
//   "file#N"          a file of N bytes of a repeating pattern
//   "link->target"    a symbolic link
//   "fifo|"           a named pipe
class TempTree {
public:
    TempTree();
    explicit TempTree(std::initializer_list<std::string> entries);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    void create(std::initializer_list<std::string> entries);
    void create(const std::string& entry);

    // The root, or a path below it.
    QByteArray path(const QByteArray& relative = {}) const;
    std::string read(const QByteArray& relative) const;
    bool exists(const QByteArray& relative) const;

    // The pattern "file#N" fills files with, for comparing copies.
    static std::string pattern(std::size_t size);

private:
    QByteArray m_root;
};

// Removes a folder tree, including read-only folders the test made.
void removeTree(const QByteArray& path);
