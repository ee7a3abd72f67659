#pragma once

#include <QByteArray>

#include <string>

// Binds the file or folder `source` onto `target` until the object goes.
// The first of them moves the calling thread into a mount namespace of its
// own (with private propagation), so nothing outside this thread sees the
// mounts, and the programs the thread starts share them; when the last one
// goes the thread is back in the namespace it came from, with its working
// folder as before.
class BindMount {
public:
    BindMount(const QByteArray& source, const QByteArray& target);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool ok() const { return m_ok; }
    const std::string& why() const { return m_why; }

private:
    QByteArray m_target;
    bool m_ok = false;
    bool m_entered = false;
    std::string m_why;
};
