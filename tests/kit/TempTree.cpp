/*
 * Builds throwaway file trees from one-line descriptions and deletes them again. The constructor
 * makes a uniquely named folder, and paths are that root plus a relative name. Each description
 * goes through a fixed chain of tests on its marker characters, and the first match decides what
 * is made. The destructor hands the root to removeTree().
 */
#include "kit/TempTree.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
QByteArray tempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return QByteArray(tmp && *tmp ? tmp : "/tmp");
}

void makeParents(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent);
}
} // namespace

TempTree::TempTree() {
    QByteArray templ = tempBase() + "/tree-XXXXXXXX";
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = templ;
}

// The delegated constructor has finished by then, so an entry that throws here still runs the
// destructor and the half-built tree is removed.
TempTree::TempTree(std::initializer_list<std::string> entries)
    : TempTree() {
    create(entries);
}

TempTree::~TempTree() {
    removeTree(m_root);
}

std::string TempTree::pattern(std::size_t size) {
    std::string data(size, '\0');
    // Seven letters forward per byte gives a, h, o, v, c. Adding i / 4096 shifts each further
    // 4096-byte block by one more letter, so byte 4096 is 'v', not 'u'.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = char('a' + (i * 7 + i / 4096) % 26);
    return data;
}

void TempTree::create(std::initializer_list<std::string> entries) {
    for (const std::string& entry : entries)
        create(entry);
}

void TempTree::create(const std::string& entry) {
    const std::string root = m_root.toStdString() + '/';
    // The arrow is looked for first, so it wins over "=" and "#" in the same entry.
    if (const auto arrow = entry.find("->"); arrow != std::string::npos) {
        const std::string name = root + entry.substr(0, arrow);
        makeParents(name);
        if (symlink(entry.substr(arrow + 2).c_str(), name.c_str()) != 0)
            throw std::runtime_error("symlink failed: " + name);
        return;
    }
    // Tested before "#", so the text may hold one: "a=b#3" writes "b#3".
    if (const auto eq = entry.find('='); eq != std::string::npos) {
        const std::string name = root + entry.substr(0, eq);
        makeParents(name);
        std::ofstream(name, std::ios::binary) << entry.substr(eq + 1);
        return;
    }
    // The last "#" counts: "a#b#3" makes a three-byte file named "a#b".
    if (const auto hash = entry.rfind('#'); hash != std::string::npos) {
        const std::string name = root + entry.substr(0, hash);
        makeParents(name);
        std::ofstream(name, std::ios::binary) << pattern(std::stoull(entry.substr(hash + 1)));
        return;
    }
    if (!entry.empty() && entry.back() == '|') {
        const std::string name = root + entry.substr(0, entry.size() - 1);
        makeParents(name);
        if (mkfifo(name.c_str(), 0644) != 0)
            throw std::runtime_error("mkfifo failed: " + name);
        return;
    }
    if (!entry.empty() && entry.back() == '/') {
        fs::create_directories(root + entry);
        return;
    }
    const std::string name = root + entry;
    makeParents(name);
    std::ofstream(name, std::ios::binary);
}

QByteArray TempTree::path(const QByteArray& relative) const {
    return relative.isEmpty() ? m_root : m_root + '/' + relative;
}

std::string TempTree::read(const QByteArray& relative) const {
    std::ifstream in(path(relative).toStdString(), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

bool TempTree::exists(const QByteArray& relative) const {
    struct stat st;
    // lstat does not follow links, so a link with a missing target still exists.
    return lstat(path(relative).constData(), &st) == 0;
}

void removeTree(const QByteArray& path) {
    std::error_code ec;
    // Give back write and search rights first so tests may leave locked folders.
    for (auto it = fs::recursive_directory_iterator(
             path.toStdString(), fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are left out because chmod would follow them and alter the target. The rights are
        // set before the increment, which is when the iterator enters the folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0700);
    }
    chmod(path.constData(), 0700);
    fs::remove_all(path.toStdString(), ec);
}
