/*
 * Browses and resolves network services through one avahi client driven by the Qt event loop.
 * start creates the client on first use and adds a browser per type; their events update `seen`,
 * which folds the sightings of an instance on several interfaces into one found and one removed
 * event. resolve depends on that table, so it works only for instances currently seen, and it
 * pairs each resolver with a timer. The static callbacks receive the Impl as userdata, which is
 * why shutDown must free the avahi objects before the Impl goes away.
 */
#include "platform/ServiceBrowser.h"

#include "platform/AvahiQtPoll.h"

#include <QHash>
#include <QList>
#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>

#include <list>

const int ServiceBrowser::daemonNotRunning = AVAHI_ERR_NO_DAEMON;

namespace {

// avahi writes types and domains without the final dot.
QByteArray withoutFinalDot(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.endsWith('.'))
        bytes.chop(1);
    return bytes;
}

// Adds the dot only when it is missing, so text in either form comes out the same.
QString withFinalDot(const char* text) {
    QString result = QString::fromUtf8(text);
    if (!result.endsWith(QLatin1Char('.')))
        result += QLatin1Char('.');
    return result;
}

} // namespace

struct ServiceBrowser::Impl {
    // One sighting: an instance reachable over IPv4 and IPv6 on the same interface has two of
    // these.
    struct Where {
        AvahiIfIndex interface;
        AvahiProtocol protocol;
        friend bool operator==(const Where&, const Where&) = default;
    };
    // A running lookup. The resolver and its timer are created together and released together by
    // endLookup.
    struct Lookup {
        AvahiServiceResolver* resolver = nullptr;
        QTimer* timer = nullptr;
    };

    Events events;
    AvahiQtPoll poll;
    // Null until start succeeds and again after shutDown; resolve does nothing while it is null.
    AvahiClient* client = nullptr;
    QList<AvahiServiceBrowser*> browsers;
    // Where each instance (name, type, domain) is currently seen.
    QHash<QString, QList<Where>> seen;
    std::list<Lookup> lookups;

    // Builds the lookup key for `seen`. Zero characters separate the parts so that different
    // triples cannot run together, and the final dots are evened out, so "_smb._tcp" from avahi
    // and "_smb._tcp." from a caller give the same key.
    static QString key(const QString& name, const QString& type, const QString& domain) {
        return name + QChar(0) + withFinalDot(type.toUtf8().constData()) + QChar(0) +
               withFinalDot(domain.toUtf8().constData());
    }

    void endLookup(std::list<Lookup>::iterator lookup) {
        avahi_service_resolver_free(lookup->resolver);
        // Disconnected at once because deleteLater leaves the timer alive for a while; a late
        // timeout would carry the pointer of a freed resolver, which a newer lookup might have
        // been given again.
        lookup->timer->disconnect();
        lookup->timer->deleteLater();
        lookups.erase(lookup);
    }

    // Finds the lookup by its resolver, the only handle that the avahi callback and the timer
    // have. An unknown resolver is ignored.
    void endLookup(AvahiServiceResolver* resolver) {
        for (auto it = lookups.begin(); it != lookups.end(); ++it) {
            if (it->resolver == resolver) {
                endLookup(it);
                return;
            }
        }
    }

    // Lookups and browsers go before the client, because avahi_client_free frees whatever still
    // belongs to it and would leave their pointers dangling. Calling this again is harmless: the
    // lists are empty and the client is null. No removed events are sent for instances dropped
    // from `seen`.
    void shutDown() {
        while (!lookups.empty())
            endLookup(lookups.begin());
        for (AvahiServiceBrowser* browser : std::as_const(browsers))
            avahi_service_browser_free(browser);
        browsers.clear();
        seen.clear();
        if (client) {
            avahi_client_free(client);
            client = nullptr;
        }
    }

    static void clientChanged(AvahiClient* c, AvahiClientState state, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        // The first call comes from inside avahi_client_new, before `client`
        // is set; a failure then is reported by the caller.
        if (state == AVAHI_CLIENT_FAILURE && self->client)
            self->events.failed(avahi_client_errno(c));
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type,
                        const char* domain, AvahiLookupResultFlags, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            const QString nameText = QString::fromUtf8(name);
            // Creates an empty list when the instance is new.
            QList<Where>& places =
                self->seen[key(nameText, QString::fromUtf8(type), QString::fromUtf8(domain))];
            const Where where{interface, protocol};
            if (places.contains(where))
                return;
            places.append(where);
            // Only the first sighting is announced. With sightings A and B, A reports found and B
            // just lengthens the list; removing A then leaves B, and removing B reports removed.
            if (places.size() == 1)
                self->events.found(nameText, withFinalDot(type));
            return;
        }
        case AVAHI_BROWSER_REMOVE: {
            const QString nameText = QString::fromUtf8(name);
            const QString k = key(nameText, QString::fromUtf8(type), QString::fromUtf8(domain));
            auto places = self->seen.find(k);
            if (places == self->seen.end())
                return;
            places->removeAll(Where{interface, protocol});
            if (places->isEmpty()) {
                // Erased before the event goes out, so a handler that calls resolve for this
                // instance finds it gone.
                self->seen.erase(places);
                self->events.removed(nameText, withFinalDot(type));
            }
            return;
        }
        case AVAHI_BROWSER_FAILURE:
            self->events.failed(avahi_client_errno(self->client));
            return;
        // These only tell that the known entries have been delivered; browsing goes on.
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            return;
        }
    }

    static void resolvedCallback(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                                 AvahiResolverEvent event, const char* name, const char* type,
                                 const char*, const char* hostName, const AvahiAddress*,
                                 uint16_t port, AvahiStringList*, AvahiLookupResultFlags,
                                 void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        // Taken before the lookup ends: the texts belong to the resolver.
        const QString nameText = QString::fromUtf8(name ? name : "");
        const QString typeText = withFinalDot(type ? type : "");
        const QString host = QString::fromUtf8(hostName ? hostName : "");
        // An answer of either kind ends the lookup, which also cancels its timer. This comes
        // before the event so that the handler finds the lookup already closed; a failed lookup
        // ends without any event.
        self->endLookup(resolver);
        if (event == AVAHI_RESOLVER_FOUND)
            self->events.resolved(nameText, typeText, host, port);
    }
};

ServiceBrowser::ServiceBrowser(Events events)
    : d(std::make_unique<Impl>()) {
    d->events = std::move(events);
}

ServiceBrowser::~ServiceBrowser() {
    d->shutDown();
}

void ServiceBrowser::start(const QStringList& types, const QString& domain) {
    // An existing client is reused, so calling start again adds browsers to those already running.
    if (!d->client) {
        int error = 0;
        // clientChanged can run during this call, while d->client is still null.
        d->client = avahi_client_new(d->poll.poll(), AvahiClientFlags(0), Impl::clientChanged,
                                     d.get(), &error);
        if (!d->client) {
            d->events.failed(error);
            return;
        }
    }
    const QByteArray domainText = withoutFinalDot(domain);
    for (const QString& type : types) {
        AvahiServiceBrowser* browser = avahi_service_browser_new(
            d->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, withoutFinalDot(type).constData(),
            domainText.constData(), AvahiLookupFlags(0), Impl::browsed, d.get());
        // Stops at the first failure so that it is reported once; browsers already started for
        // earlier types keep running.
        if (!browser) {
            d->events.failed(avahi_client_errno(d->client));
            return;
        }
        d->browsers.append(browser);
    }
}

void ServiceBrowser::resolve(const QString& name, const QString& type, const QString& domain,
                             int timeoutMs) {
    if (!d->client)
        return;
    const auto places = d->seen.constFind(Impl::key(name, type, domain));
    if (places == d->seen.cend() || places->isEmpty())
        return;
    // The lookup is tied to the interface and protocol of the oldest remaining sighting, where the
    // instance is known to be present.
    const Impl::Where where = places->first();
    AvahiServiceResolver* resolver = avahi_service_resolver_new(
        d->client, where.interface, where.protocol, name.toUtf8().constData(),
        withoutFinalDot(type).constData(), withoutFinalDot(domain).constData(), AVAHI_PROTO_UNSPEC,
        AvahiLookupFlags(0), Impl::resolvedCallback, d.get());
    if (!resolver)
        return;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    Impl* impl = d.get();
    // Whichever comes first, the answer or the timeout, ends the lookup and disarms the other. The
    // lambda holds the Impl pointer, so no timer may stay connected after shutDown.
    QObject::connect(timer, &QTimer::timeout, [impl, resolver] { impl->endLookup(resolver); });
    timer->start(timeoutMs);
    d->lookups.push_back({resolver, timer});
}

// The client is freed as well, so a later start begins with a new one and reports the instances
// again.
void ServiceBrowser::stop() {
    d->shutDown();
}
