#include "core/app_restart.h"

#include <QJSEngine>
#include <QQuickWindow>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {
QPointer<AppRestart> g_current;
constexpr auto settleAfterFrames = std::chrono::milliseconds(300);
} // namespace

AppRestart::AppRestart(QObject *parent) : QObject(parent) {
    g_current = this;
    buildRegistry();
}

AppRestart::~AppRestart() { tearDownRegistry(); }

AppRestart *AppRestart::current() { return g_current.data(); }

AppRestart *AppRestart::create(QQmlEngine *, QJSEngine *) {
    // The entry point owns the root; QML must not take it over.
    QJSEngine::setObjectOwnership(g_current.data(), QJSEngine::CppOwnership);
    return g_current.data();
}

void AppRestart::setWindow(QQuickWindow *window) { m_window = window; }

void AppRestart::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

void AppRestart::buildRegistry() {
    m_registry = std::make_unique<Registry>(m_state.generation);
    Registry::setCurrent(m_registry.get());
    emit registryReplaced();
}

void AppRestart::tearDownRegistry() {
    if (!m_registry) return;
    if (Registry::currentOrNull() == m_registry.get()) Registry::setCurrent(nullptr);
    m_registry->teardown();
    m_registry.reset();
}

QCoro::Task<> AppRestart::frameEnd() {
    QPointer<QQuickWindow> window = m_window;
    if (window && window->isExposed()) {
        window->update();
        co_await qCoro(window.data(), &QQuickWindow::afterFrameEnd);
    } else {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
}

QCoro::Task<> AppRestart::wipeAndRestart(QString message, std::function<QCoro::Task<bool>()> wipe) {
    QPointer<AppRestart> self(this);
    State next = m_state;
    next.wiping = true;
    next.message.reset();
    publish(next);

    // The application's screens leave with the state change; their deferred deletions have run
    // by the end of the frame, and only then do the services go.
    co_await frameEnd();
    if (!self) co_return;
    tearDownRegistry();
    co_await frameEnd();
    if (!self) co_return;
    co_await QCoro::sleepFor(settleAfterFrames);
    if (!self) co_return;

    bool wiped = false;
    try {
        wiped = co_await wipe();
    } catch (...) {
        wiped = false;
    }
    if (!self) co_return;

    next = m_state;
    next.wiped = wiped;
    next.message = wiped ? message : wipeFailedMessage;
    publish(next);
}

void AppRestart::startAgain() {
    if (m_state.restarting || (m_state.wiping && !m_state.message)) return;
    if (m_state.wiping) {
        nextGeneration();
        return;
    }
    auto renewing = renew();
}

QCoro::Task<> AppRestart::renew() {
    QPointer<AppRestart> self(this);
    State next = m_state;
    next.restarting = true;
    publish(next);

    // As with a wipe: the screens leave with the state change and are gone by the end of the
    // frame; only then do their services go.
    co_await frameEnd();
    if (!self) co_return;
    nextGeneration();
}

void AppRestart::nextGeneration() {
    tearDownRegistry();
    m_state = State{.generation = m_state.generation + 1,
                    .wiping = false,
                    .message = std::nullopt,
                    .wiped = m_state.wiped,
                    .restarting = false};
    buildRegistry();
    emit stateChanged();
}
