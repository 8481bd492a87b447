/*
 * Holds one notice as a state value and gives QML access to the messenger that owns it. Showing
 * and dismissing both publish a whole new state, and a single-shot timer ends a notice through the
 * same dismissal that QML can call. The QML side stores no notice: it binds to the current
 * registry's messenger, binds again when the registry is replaced and lets go on teardown.
 */
#include "screen_kit/notices/notice_messenger.h"

#include "core/app_restart.h"

#include <algorithm>

using namespace std::chrono_literals;

QString toString(NoticeTone tone) {
    switch (tone) {
    case NoticeTone::info:
        return QStringLiteral("NoticeTone.info");
    case NoticeTone::success:
        return QStringLiteral("NoticeTone.success");
    case NoticeTone::warning:
        return QStringLiteral("NoticeTone.warning");
    case NoticeTone::danger:
        return QStringLiteral("NoticeTone.danger");
    }
    return {};
}

NoticeMessenger::NoticeMessenger(QObject *parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NoticeMessenger::dismiss);
}

NoticeMessenger::~NoticeMessenger() { m_timer.stop(); }

std::chrono::milliseconds NoticeMessenger::durationFor(const QString &message) {
    return message.size() > 90 ? 7s : 4s;
}

QMarginsF NoticeMessenger::marginsFor(double windowWidth) {
    // At 508 the sides are (508 - 460) / 2 = 24; at 507 they drop to 12, and the foot with them.
    const double side = windowWidth >= 508 ? (windowWidth - 460) / 2 : 12;
    const double bottom = side > 12 ? 24 : 12;
    return {side, 0, side, bottom};
}

void NoticeMessenger::showNotice(const QString &message, NoticeTone tone,
                                 std::optional<std::chrono::milliseconds> duration) {
    const auto lasts = duration.value_or(durationFor(message));
    m_timer.stop();
    // The serial grows even when the same text is shown again. If a slot dismisses the notice
    // during this signal, the timer still starts below, but its timeout finds nothing shown and
    // changes nothing.
    publish(
        {.shown = true, .message = message, .tone = tone, .duration = lasts, .serial = m_state.serial + 1});
    m_timer.start(lasts);
}

void NoticeMessenger::dismiss() {
    m_timer.stop();
    if (!m_state.shown) return;
    // Only the flag changes; the serial stays, so the next notice still gets a higher one.
    State next = m_state;
    next.shown = false;
    publish(std::move(next));
}

void NoticeMessenger::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

Notices::Notices(QObject *parent) : QObject(parent) {
    if (auto *root = AppRestart::current())
        connect(root, &AppRestart::registryReplaced, this, [this] { bind(Registry::currentOrNull()); });
    bind(Registry::currentOrNull());
}

Notices::~Notices() = default;

void Notices::bind(Registry *registry) {
    // The previous registry is let go first; otherwise its later teardown would clear the
    // messenger taken from the new one.
    disconnect(m_tornDown);
    NoticeMessenger *next =
        registry && !registry->isTornDown() ? &registry->read(noticeMessengerProvider) : nullptr;
    if (registry) m_tornDown = connect(registry, &Registry::tornDown, this, [this] { bind(nullptr); });
    if (next == m_messenger) return;
    m_messenger = next;
    emit messengerChanged();
}

void Notices::setKeepClear(qreal height) {
    const qreal kept = std::max<qreal>(0, height);
    // qFuzzyCompare is relative and too strict near zero, hence the 1 added to both sides.
    if (qFuzzyCompare(kept + 1, m_keepClear + 1)) return;
    m_keepClear = kept;
    emit keepClearChanged();
}

void Notices::showNotice(const QString &message, int tone, int durationMs) {
    if (!m_messenger) return;
    // QML passes a plain int, so a value outside the enum falls back to info.
    const auto known = tone >= int(NoticeTone::info) && tone <= int(NoticeTone::danger);
    m_messenger->showNotice(message, known ? NoticeTone(tone) : NoticeTone::info,
                            durationMs >= 0 ? std::optional(std::chrono::milliseconds(durationMs))
                                            : std::nullopt);
}

QVariantMap Notices::margins(double windowWidth) {
    const QMarginsF m = NoticeMessenger::marginsFor(windowWidth);
    return {{QStringLiteral("left"), m.left()},
            {QStringLiteral("top"), m.top()},
            {QStringLiteral("right"), m.right()},
            {QStringLiteral("bottom"), m.bottom()}};
}
