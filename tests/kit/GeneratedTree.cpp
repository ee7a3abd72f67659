/*
 * Fills an existing folder with a pseudo-random tree and counts what it made. Places, names,
 * sizes, contents and kinds of entry are all drawn from one Dice passed along by reference, so
 * adding, dropping or moving a draw changes everything made after it.
 */
#include "kit/GeneratedTree.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A small linear congruential generator: the same tree on every machine.
class Dice {
public:
    explicit Dice(unsigned seed)
        : m_state(seed * 2654435761u + 1) {}
    unsigned next(unsigned below) {
        m_state = m_state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so eight are dropped.
        // `below` must not be 0.
        return (m_state >> 8) % below;
    }

private:
    unsigned m_state;
};

const char* const oddNames[] = {"caf\xe9", "-rf", "line\nbreak", "\xff\xfe", " spaced "};
const char* const needles[] = {"needle", "NEEDLE", "NeEdLe"};

QByteArray nameFor(Dice& dice, const char* kind, int number) {
    // About one name in twelve gets an odd prefix, as "-rff7" for file 7. The number keeps names
    // within a folder distinct.
    if (dice.next(12) == 0)
        return QByteArray(oddNames[dice.next(5)]) + kind + QByteArray::number(number);
    return QByteArray(kind) + QByteArray::number(number) + (dice.next(3) == 0 ? ".txt" : ".dat");
}

void writeContent(const QByteArray& path, Dice& dice) {
    std::string text;
    // One file in five may reach 299,999 bytes, the others stay below 6,000; a size of 0 is
    // possible.
    const unsigned size = dice.next(5) == 0 ? dice.next(300'000) : dice.next(6000);
    text.reserve(size + 8);
    for (unsigned i = 0; i < size; ++i)
        text += char("abcdefghij klmnopqrstuvwxyz\n\xe9\xc3"[dice.next(30)]);
    // An empty text takes the needle at position 0, since next(0) would divide by zero.
    if (dice.next(6) == 0)
        text.insert(text.size() ? dice.next(unsigned(text.size())) : 0, needles[dice.next(3)]);
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.toStdString());
}
} // namespace

GeneratedTree GeneratedTree::make(const QByteArray& root, int folderCount, unsigned seed) {
    Dice dice(seed);
    GeneratedTree made;
    std::vector<QByteArray> folders{root};
    std::vector<QByteArray> files;
    for (int i = 0; i < folderCount; ++i) {
        // Mostly below one of the latest folders, so the depth varies.
        const std::size_t count = folders.size();
        // One time in four any folder so far, the root included; otherwise one of the last six.
        // With 10 folders that is index 4 to 9.
        const std::size_t parent =
            dice.next(4) == 0 ? dice.next(unsigned(count))
                              : count - 1 - dice.next(unsigned(std::min<std::size_t>(count, 6)));
        const QByteArray folder = folders[parent] + '/' + nameFor(dice, "d", i);
        if (::mkdir(folder.constData(), 0755) != 0)
            throw std::runtime_error("cannot make " + folder.toStdString());
        folders.push_back(folder);
        ++made.folders;
        const unsigned entries = dice.next(9);
        for (unsigned k = 0; k < entries; ++k) {
            const QByteArray path = folder + '/' + nameFor(dice, "f", int(k));
            const unsigned kind = dice.next(20);
            // While there is no file to link to, kind 0 falls through to writing a plain file.
            if (kind == 0 && !files.empty()) {
                if (::link(files[dice.next(unsigned(files.size()))].constData(),
                           path.constData()) == 0)
                    ++made.hardLinks;
            } else if (kind == 1) {
                // The target may be this very folder or one above it, so a walk that followed
                // links could go in circles.
                if (::symlink(folders[dice.next(unsigned(folders.size()))].constData(),
                              path.constData()) != 0)
                    throw std::runtime_error("cannot link " + path.toStdString());
            } else {
                writeContent(path, dice);
                files.push_back(path);
                ++made.files;
            }
        }
    }
    return made;
}
