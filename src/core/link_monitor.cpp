/*
 * Keeps the online flag by merging three inputs: the client's link hook, network notices and the
 * app's state. Observations end in `saw`, which sets the flag and restarts the timer; when the
 * timer runs out, `probe` sends a request whose outcome comes back through the hook. A network
 * notice can put the flag down by itself but never up: a connection only causes a probe. `start`
 * has to run before the hook or the notices are connected, and after `dispose` observations are
 * ignored.
 */
#include "core/link_monitor.h"

#include "core/api_failure.h"
#include "core/tavrilo_api.h"

#include <QGuiApplication>
#include <QNetworkInformation>
#include <QPointer>

#include <algorithm>
#include <exception>

// Fails when no backend loads or the loaded one can't tell reachability. The transport medium
// isn't required: left unknown, it is reported as `other`, which still counts as a connection.
bool NetworkInformationSource::subscribe() {
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return false;
    auto *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return false;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkInformationSource::report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &NetworkInformationSource::report);
    return true;
}

void NetworkInformationSource::unsubscribe() {
    if (auto *info = QNetworkInformation::instance()) disconnect(info, nullptr, this, nullptr);
}

void NetworkInformationSource::report() {
    auto *info = QNetworkInformation::instance();
    if (!info) return;
    // Only a full disconnect gives `none`. Reachability limited to the local network goes on to
    // the medium, and the probe then finds out whether the service answers.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        emit changed({ConnectionKind::none});
        return;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        emit changed({ConnectionKind::ethernet});
        break;
    case QNetworkInformation::TransportMedium::WiFi:
        emit changed({ConnectionKind::wifi});
        break;
    case QNetworkInformation::TransportMedium::Cellular:
        emit changed({ConnectionKind::mobile});
        break;
    case QNetworkInformation::TransportMedium::Bluetooth:
        emit changed({ConnectionKind::bluetooth});
        break;
    case QNetworkInformation::TransportMedium::Unknown:
        emit changed({ConnectionKind::other});
        break;
    }
}

ApplicationLifecycleSource::ApplicationLifecycleSource(QObject *parent) : LifecycleSource(parent) {
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &LifecycleSource::stateChanged);
}

LinkMonitor::LinkMonitor(TavriloApi &api, std::unique_ptr<ConnectivitySource> connectivity,
                         std::unique_ptr<LifecycleSource> lifecycle, std::chrono::milliseconds interval,
                         QObject *parent)
    : QObject(parent), m_api(api), m_connectivity(std::move(connectivity)),
      m_lifecycle(std::move(lifecycle)) {
    // Single shot, so the next probe is due one interval after the last `schedule`, not at a fixed
    // beat.
    m_timer.setSingleShot(true);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] { probe(); });
}

LinkMonitor::~LinkMonitor() { dispose(); }

void LinkMonitor::start() {
    if (m_started || m_disposed) return;
    m_started = true;
    // The hook holds a bare `this`; `dispose`, which the destructor also calls, replaces it with
    // an empty one.
    m_api.setOnLink([this](bool online) { saw(online); });
    if (m_lifecycle)
        connect(m_lifecycle.get(), &LifecycleSource::stateChanged, this,
                &LinkMonitor::didChangeAppLifecycleState);
    listen();
    probe();
}

QCoro::Task<> LinkMonitor::probe() {
    // A call made while a probe is in flight returns at once, without waiting for that probe's
    // outcome.
    if (m_probing) co_return;
    m_probing = true;
    // The monitor may be destroyed during the wait, so members are touched afterwards only if this
    // pointer is still set.
    QPointer<LinkMonitor> self(this);
    std::exception_ptr unexpected;
    try {
        co_await m_api.get(QStringLiteral("health"));
    } catch (const ApiFailure &) {
        // The outcome has already reached the flag through the link hook.
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (self) {
        m_probing = false;
        if (!m_disposed) schedule();
    }
    // Rethrown only after the flag is cleared and the timer set, so an unexpected error doesn't
    // end the probing.
    if (unexpected) std::rethrow_exception(unexpected);
}

void LinkMonitor::saw(bool online) {
    if (m_disposed) return;
    // In the background a failure may only mean the system is holding the app back: wait for the
    // foreground before believing it.
    if (!online && !m_foreground) return;
    setOnline(online);
    // Restarts the countdown even when the flag stays the same: with the default interval, an
    // answer at 15 s moves the probe due at 20 s to 35 s.
    schedule();
}

void LinkMonitor::didChangeAppLifecycleState(Qt::ApplicationState state) {
    // Every state but active counts as background, including a visible window without focus.
    m_foreground = state == Qt::ApplicationActive;
    if (m_foreground) probe();
}

void LinkMonitor::dispose() {
    if (m_disposed) return;
    m_timer.stop();
    if (m_connectivity) {
        // Disconnected before `unsubscribe`, so nothing emitted while unsubscribing reaches the
        // monitor.
        disconnect(m_connectivity.get(), nullptr, this, nullptr);
        if (m_subscribed) m_connectivity->unsubscribe();
        m_subscribed = false;
    }
    m_api.setOnLink({});
    if (m_started && m_lifecycle) disconnect(m_lifecycle.get(), nullptr, this, nullptr);
    m_disposed = true;
}

void LinkMonitor::schedule() { m_timer.start(); }

void LinkMonitor::listen() {
    if (!m_connectivity) return;
    // Connected before `subscribe`, so a notice emitted during that call isn't missed.
    connect(m_connectivity.get(), &ConnectivitySource::changed, this, &LinkMonitor::connectivityChanged);
    // Without notices the probes alone keep the flag.
    m_subscribed = m_connectivity->subscribe();
    if (!m_subscribed) disconnect(m_connectivity.get(), nullptr, this, nullptr);
}

void LinkMonitor::connectivityChanged(const QList<ConnectionKind> &kinds) {
    // One network change can fire both platform signals and report the same kinds twice; the
    // repeat is dropped. The first notice always passes, as nothing is stored yet.
    if (m_lastKinds && *m_lastKinds == kinds) return;
    m_lastKinds = kinds;
    // True for an empty list as well; `none` beside `wifi` still leads to a probe.
    if (std::all_of(kinds.begin(), kinds.end(), [](ConnectionKind k) { return k == ConnectionKind::none; }))
        saw(false);
    else
        // A network is back, but the service may still be out of reach.
        probe();
}

void LinkMonitor::setOnline(bool online) {
    if (m_online == online) return;
    // Stored before the signal, so a slot that reads `online()` sees the new value.
    m_online = online;
    emit onlineChanged(online);
}

std::unique_ptr<LinkMonitor> buildRegistryLinkMonitor(Registry &registry) {
    auto monitor = std::make_unique<LinkMonitor>(registry.read(apiProvider),
                                                 std::make_unique<NetworkInformationSource>(),
                                                 std::make_unique<ApplicationLifecycleSource>());
    // Holds a bare pointer, so the monitor must still exist when the registry runs this. The
    // destructor's later `dispose` then does nothing.
    registry.onDispose([raw = monitor.get()] { raw->dispose(); });
    return monitor;
}
