#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// DNS Service Discovery on the local network: browses service types in a
// domain and resolves the instances found. Types and domains are written the
// DNS way, with a final "." ("_smb._tcp.", "local."). Every event arrives on
// the Qt event loop of the thread that created the browser (the main thread).
class ServiceBrowser {
public:
    struct Events {
        // An instance appeared, or the last copy of it went away (an instance
        // seen on several interfaces is reported once).
        std::function<void(const QString& name, const QString& type)> found;
        std::function<void(const QString& name, const QString& type)> removed;
        std::function<void(const QString& name, const QString& type, const QString& host, int port)>
            resolved;
        // Browsing could not start or stopped working; `code` is the resolver
        // library's error number.
        std::function<void(int code)> failed;
    };

    // The failure code that means no resolver daemon is running.
    static const int daemonNotRunning;

    explicit ServiceBrowser(Events events);
    ~ServiceBrowser();
    ServiceBrowser(const ServiceBrowser&) = delete;
    ServiceBrowser& operator=(const ServiceBrowser&) = delete;

    // Starts one browser per type; reports at most one failure for all.
    void start(const QStringList& types, const QString& domain);
    // Looks up host and port of a found instance; gives up silently after
    // `timeoutMs`.
    void resolve(const QString& name, const QString& type, const QString& domain, int timeoutMs);
    // Ends every browser and pending lookup.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
