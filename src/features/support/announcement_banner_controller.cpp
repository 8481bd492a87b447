/*
 * Ties the refresh of the shared announcement list to the online sign-in and gives QML the list as
 * plain maps. Both ways of building a controller lead to `follow`, which subscribes once; session
 * changes then go through `sync`, which starts or ends the cycle that `arm` keeps going. `m_timer`
 * doubles as the running flag: it exists exactly while the refresh runs.
 */
#include "features/support/announcement_banner_controller.h"

#include "core/json_values.h"
#include "features/auth/session.h"
#include "features/support/support_timers.h"

#include <QVariantMap>

AnnouncementBannerController::AnnouncementBannerController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (registry && !registry->isTornDown()) m_registry = registry;
}

AnnouncementBannerController::AnnouncementBannerController(Registry &registry, std::chrono::seconds every,
                                                           QObject *parent)
    : QObject(parent), m_registry(&registry), m_every(every) {
    follow();
}

AnnouncementBannerController::~AnnouncementBannerController() = default;

void AnnouncementBannerController::setEvery(int seconds) {
    if (seconds <= 0 || seconds == m_every.count()) return;
    m_every = std::chrono::seconds(seconds);
    emit everyChanged();
}

void AnnouncementBannerController::componentComplete() { follow(); }

void AnnouncementBannerController::follow() {
    // Without a registry nothing is marked as followed, and `lines` stays empty.
    if (m_following || !m_registry) return;
    m_following = true;
    Registry &registry = *m_registry;
    m_notifier = &registry.read(announcementsProvider);
    connect(m_notifier, &AnnouncementsNotifier::stateChanged, this,
            &AnnouncementBannerController::linesChanged);
    // The list is app-wide: a banner built after another has read it shows it at once.
    emit linesChanged();
    // `m_notifier` must be set by now, since `sync` uses it unchecked.
    registry.listen(
        sessionProvider, this,
        [this](const std::optional<Session> &session) { sync(session.has_value() && !session->isOffline); },
        ListenNow::Yes);
}

bool AnnouncementBannerController::refreshing() const { return m_timer != nullptr; }

void AnnouncementBannerController::sync(bool active) {
    if (!m_registry || m_registry->isTornDown()) return;
    if (active) {
        // Another online sign-in while the refresh runs does not refresh early.
        if (m_timer) return;
        m_timer = m_registry->read(supportTimersProvider).make();
        // The read is not awaited: a QCoro task runs on after its handle is gone, so the interval
        // counts from here, not from the answer.
        auto first = m_notifier->refresh();
        arm();
        return;
    }
    // Checked before `stop` drops the timer: a session that is signed out or offline from the
    // start leaves the shared list alone.
    if (m_timer) m_notifier->clear();
    stop();
}

void AnnouncementBannerController::arm() {
    m_timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(m_every), [this] {
        if (!m_registry || m_registry->isTornDown() || !m_timer) return;
        auto again = m_notifier->refresh();
        // Each tick arms the next, reading `m_every` afresh, so a changed interval takes effect
        // from the following wait.
        arm();
    });
}

void AnnouncementBannerController::stop() {
    if (m_timer) m_timer->cancel();
    m_timer.reset();
}

QVariantList AnnouncementBannerController::lines() const {
    QVariantList out;
    if (!m_notifier) return out;
    for (const TillAnnouncement &item : m_notifier->state().items) {
        // A tone of "success", for example, goes out as "info".
        const QString tone =
            item.tone == u"danger" || item.tone == u"warning" ? item.tone : QStringLiteral("info");
        out.push_back(QVariantMap{{QStringLiteral("id"), json_values::idText(item.id)},
                                  {QStringLiteral("title"), item.title.value_or(QString())},
                                  {QStringLiteral("message"), item.message},
                                  {QStringLiteral("tone"), tone}});
    }
    return out;
}
