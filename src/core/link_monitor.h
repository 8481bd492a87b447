#pragma once

// The app-wide online flag: true while the central service answers, false after a transport
// failure. It is fed by every answer and failure of the API client, by a light probe of "health"
// that runs whenever nothing else has been heard for a while, and by the platform's notices of
// network changes and of the app coming to the foreground.

#include "core/registry.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class TavriloApi;

enum class ConnectionKind { bluetooth, wifi, ethernet, mobile, none, vpn, satellite, other };

// The platform's notices of network changes.
class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts the notices; false when the platform offers none.
    virtual bool subscribe() = 0;
    virtual void unsubscribe() = 0;

signals:
    // The active connection kinds after a change; an empty list counts as none.
    void changed(const QList<ConnectionKind> &kinds);
};

// QNetworkInformation, when one of its backends loads.
class NetworkInformationSource final : public ConnectivitySource {
    Q_OBJECT
public:
    using ConnectivitySource::ConnectivitySource;
    bool subscribe() override;
    void unsubscribe() override;

private:
    void report();
};

// The app's lifecycle: active (in front, taking input) or not.
class LifecycleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void stateChanged(Qt::ApplicationState state);
};

// Follows QGuiApplication::applicationStateChanged; silent without a GUI application.
class ApplicationLifecycleSource final : public LifecycleSource {
    Q_OBJECT
public:
    explicit ApplicationLifecycleSource(QObject *parent = nullptr);
};

class LinkMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
public:
    static constexpr std::chrono::milliseconds defaultInterval{20'000};

    // A null connectivity source stands for a platform without network notices.
    LinkMonitor(TavriloApi &api, std::unique_ptr<ConnectivitySource> connectivity,
                std::unique_ptr<LifecycleSource> lifecycle,
                std::chrono::milliseconds interval = defaultInterval, QObject *parent = nullptr);
    ~LinkMonitor() override;

    bool online() const { return m_online; }
    // A probe is in flight.
    bool probing() const { return m_probing; }

    // Hooks into the client, follows the lifecycle and the network, and probes at once. Runs once.
    void start();
    // One "health" request unless one is already in flight. Its outcome reaches the flag through
    // the client's link hook.
    QCoro::Task<> probe();
    // One observation: the service answered (true) or could not be reached (false).
    void saw(bool online);
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // Stops the timer, the notices and the hook; the monitor then ignores everything.
    void dispose();

signals:
    void onlineChanged(bool online);

private:
    void schedule();
    void listen();
    void connectivityChanged(const QList<ConnectionKind> &kinds);
    void setOnline(bool online);

    TavriloApi &m_api;
    std::unique_ptr<ConnectivitySource> m_connectivity;
    std::unique_ptr<LifecycleSource> m_lifecycle;
    QTimer m_timer;
    bool m_online = true;
    bool m_probing = false;
    bool m_started = false;
    bool m_foreground = true;
    bool m_disposed = false;
    bool m_subscribed = false;
    std::optional<QList<ConnectionKind>> m_lastKinds;
};

// The monitor of this generation on the platform's sources; not started (the boot screen starts
// it); disposed when the registry is taken down.
std::unique_ptr<LinkMonitor> buildRegistryLinkMonitor(Registry &registry);
inline const Provider<LinkMonitor> linkProvider{"link", buildRegistryLinkMonitor};
