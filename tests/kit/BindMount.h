#pragma once

#include <QByteArray>

#include <string>

// Binds the folder `source` onto `target` until the object goes. The first
// one moves the calling thread into a mount namespace of its own (with
// private propagation), so nothing outside the test process sees it; the
// thread's later mounts and the programs it starts share that namespace.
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
    std::string m_why;
};
