/*
 * Decides which single warning line to show and when to look again. The change signals and the
 * timer all lead to readRegistry(), which gathers the inputs, arms the timer for the next moment
 * at which time alone matters, and passes the inputs to setInputs(). That calls choose() and
 * signals only when the line differs. tap() requests the resume sheet with the e-mail and refused
 * flag of the line on show.
 */
#include "standing_strip_controller.h"

#include "core/app_state.h"
#include "core/link_monitor.h"
#include "core/registry.h"
#include "core/trusted_clock.h"
#include "features/auth/session.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr Microseconds oneHour{3'600'000'000};
constexpr Microseconds oneDay{86'400'000'000};
constexpr Microseconds threeDays{259'200'000'000};
// A device behind by no more than this is treated by the timer as having its date right.
constexpr Microseconds rollbackLimit{600'000'000};
// A timer runs on the monotonic clock: it does not see the date being changed, nor the time the
// computer slept. Looking again at least this often catches both.
constexpr Microseconds longestWait{60'000'000};

const QString clockBehindText = QStringLiteral(
    "This device's date is behind the last time it reached Tavrilo. Set the date correctly, or "
    "connect it once.");
const QString resumeOfflineText =
    QStringLiteral("Tavrilo is reachable again. Sign in to send the sales this till is holding — tap here.");
const QString resumeRefusedText = QStringLiteral(
    "Your sign-in has ended — your password or PIN was changed, or you signed in somewhere else. "
    "Sign in again to send the sales this till is holding — tap here.");
} // namespace

StandingStripController::StandingStripController(QObject *parent) : QObject(parent) {
    m_boundary.setSingleShot(true);
    // The timer fires once and readRegistry() arms it again, so the looks follow one another until
    // nothing depends on time.
    connect(&m_boundary, &QTimer::timeout, this, [this] { readRegistry(); });
    Registry *registry = Registry::currentOrNull();
    if (!registry) return;
    m_registry = registry;
    registry->listen(sessionProvider, this, [this](const std::optional<Session> &) { readRegistry(); });
    registry->listen(sessionRefusedProvider, this, [this](bool) { readRegistry(); });
    connect(&registry->read(linkProvider), &LinkMonitor::onlineChanged, this, [this] { readRegistry(); });
    connect(&registry->read(trustedClockProvider), &TrustedClock::newestServerTimeChanged, this,
            [this] { readRegistry(); });
    // Gives the strip its first line without waiting for a change.
    readRegistry();
}

void StandingStripController::readRegistry() {
    // With the registry gone the last line stays as it is and only the timer stops.
    if (!m_registry || m_registry->isTornDown()) {
        m_boundary.stop();
        return;
    }
    StandingInputs next = m_inputs;
    const TrustedClock &clock = m_registry->read(trustedClockProvider);
    next.rolledBack = clock.rolledBack();
    next.awayFor = clock.awayFor();
    // Armed on every read, whatever caused it, so a new server time or a changed device date
    // replaces the old wait.
    armBoundary(m_registry->read(deviceClockProvider).now(), clock.newestServerTime());
    const std::optional<Session> &session = m_registry->read(sessionProvider);
    next.hasSession = session.has_value();
    next.offlineSession = session && session->isOffline;
    next.role = session ? session->role : QString();
    next.email = session ? session->email.value_or(QString()) : QString();
    next.sessionRefused = m_registry->read(sessionRefusedProvider);
    next.online = m_registry->read(linkProvider).online();
    setInputs(next);
}

void StandingStripController::armBoundary(UtcTime device, std::optional<UtcTime> newestServerTime) {
    const std::optional<Microseconds> until = untilTimeChangesIt(device, newestServerTime);
    if (!until) {
        m_boundary.stop();
        return;
    }
    // Rounded up, so the timer never wakes a moment before the change it waits for.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(*until, longestWait));
    // longestWait caps the wait at 60 000 ms, so the count fits an int; with 18 hours to go there
    // is still a look within a minute.
    m_boundary.start(int(wait.count()));
}

std::optional<Microseconds>
StandingStripController::untilTimeChangesIt(UtcTime device, std::optional<UtcTime> newestServerTime) {
    if (!newestServerTime) return std::nullopt;
    // While the device is that far behind, the clock line hides everything else.
    const UtcTime clockRight = *newestServerTime - rollbackLimit;
    // With the limit at 10 minutes, a device 15 minutes behind has 5 minutes to wait.
    if (device < clockRight) return clockRight - device;
    // The away line appears at one whole day and names whole days from then on (urgent from the
    // third), so every whole day since the newest server time may change it.
    const Microseconds away = std::max(device - *newestServerTime, Microseconds::zero());
    // The division drops the part day: 30 hours away gives 1, so the next moment is 2 days after
    // the newest server time, 18 hours from now. Exactly 24 hours also leads to the 2-day mark, so
    // the wait is never zero.
    const UtcTime nextDay = *newestServerTime + (away / oneDay + 1) * oneDay;
    return nextDay - device;
}

StandingStripController::~StandingStripController() { m_boundary.stop(); }

QString StandingStripController::plainly(Microseconds duration) {
    // Rounds down: 47 hours reads "1 day" and 48 hours "2 days".
    const auto days = duration / oneDay;
    if (days < 1) {
        const auto hours = duration / oneHour;
        return QString::number(hours) + QStringLiteral(" hour") + (hours == 1 ? "" : "s");
    }
    return QString::number(days) + QStringLiteral(" day") + (days == 1 ? "" : "s");
}

std::optional<StandingLine> StandingStripController::choose(const StandingInputs &in) {
    if (in.rolledBack)
        return StandingLine{.say = Say::clock,
                            .icon = "clock",
                            .text = clockBehindText,
                            .urgent = true,
                            .email = {},
                            .refused = false};

    // An empty e-mail gives no resume line, because the sheet signs in with it. Waiters are left
    // out since their phones send no till sales, and while offline there is nothing to sign in to.
    const bool resume = in.hasSession && (in.offlineSession || in.sessionRefused) &&
                        in.role != QLatin1String("waiter") && !in.email.isEmpty() && in.online;
    if (resume) {
        // An offline session wins over the refused flag: with both set, the line is not urgent and
        // the sheet opens with refused false.
        if (in.offlineSession)
            return StandingLine{.say = Say::resume,
                                .icon = "cloud_done",
                                .text = resumeOfflineText,
                                .urgent = false,
                                .email = in.email,
                                .refused = false};
        return StandingLine{.say = Say::resume,
                            .icon = "lock_reset",
                            .text = resumeRefusedText,
                            .urgent = true,
                            .email = in.email,
                            .refused = true};
    }

    // Comes last, so a resume line hides it. 71 hours reads "2 days" and is not urgent; 72 hours
    // reads "3 days" and is.
    if (in.awayFor && *in.awayFor >= oneDay)
        return StandingLine{.say = Say::away,
                            .icon = "cloud_off",
                            .text = QStringLiteral("This till has not reached Tavrilo for ") +
                                    plainly(*in.awayFor) +
                                    QStringLiteral(". Connect it, or it will stop selling on these prices."),
                            .urgent = *in.awayFor >= threeDays,
                            .email = {},
                            .refused = false};
    return std::nullopt;
}

void StandingStripController::setInputs(const StandingInputs &inputs) {
    m_inputs = inputs;
    auto next = choose(inputs);
    // The time away grows from read to read, but 25 and 26 hours give the same line and therefore
    // no signal.
    if (next == m_line) return;
    m_line = std::move(next);
    emit stateChanged();
}

QString StandingStripController::sayName() const {
    if (!m_line) return {};
    switch (m_line->say) {
    case Say::clock:
        return QStringLiteral("clock");
    case Say::resume:
        return QStringLiteral("resume");
    case Say::away:
        return QStringLiteral("away");
    }
    return {};
}

void StandingStripController::tap() {
    if (m_line && m_line->say == Say::resume) emit resumeRequested(m_line->email, m_line->refused);
}
