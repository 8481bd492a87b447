#include "features/support/announcements.h"

#include "core/json_values.h"
#include "features/auth/session.h"
#include "features/support/support_timers.h"

#include <QVariantMap>

#include <exception>
#include <stdexcept>

using Json = nlohmann::ordered_json;

TillAnnouncement TillAnnouncement::fromJson(const Json &row) {
    const Json &id = json_values::at(row, "id");
    const std::optional<std::int64_t> whole = json_values::integerPart(id);
    if (!whole) throw std::invalid_argument("an announcement without a numeric id");
    TillAnnouncement read;
    read.id = *whole;
    const Json &title = json_values::at(row, "title");
    if (title.is_string()) {
        const QString text = QString::fromStdString(title.get<std::string>());
        if (!text.trimmed().isEmpty()) read.title = text;
    }
    read.message = json_values::textForm(json_values::at(row, "message"));
    const Json &tone = json_values::at(row, "tone");
    if (!tone.is_null()) read.tone = json_values::textForm(tone);
    return read;
}

std::unique_ptr<AnnouncementsNotifier> AnnouncementsNotifier::following(Registry &registry) {
    auto notifier = std::make_unique<AnnouncementsNotifier>(registry.read(apiProvider));
    registry.listen(sessionProvider, notifier.get(),
                    [notifier = notifier.get()](const std::optional<Session> &session) {
                        if (!session || session->isOffline) notifier->m_round.invalidate();
                    });
    return notifier;
}

QCoro::Task<> AnnouncementsNotifier::refresh() {
    QPointer self(this);
    const LatestAnswer::Ticket round = m_round.current();
    try {
        const Json answer = co_await m_api.get(QStringLiteral("announcements"));
        if (!self || !m_round.isLatest(round)) co_return;
        const Json &data = json_values::at(answer, "data");
        if (!data.is_null() && !data.is_array()) co_return;
        AnnouncementsState next;
        if (data.is_array())
            for (const Json &row : data)
                if (row.is_object()) next.items.push_back(TillAnnouncement::fromJson(row));
        publish(std::move(next));
    } catch (const std::exception &) {
        // Announcements are a courtesy: a failed read keeps the strips of the last good one.
    }
}

void AnnouncementsNotifier::clear() {
    m_round.invalidate();
    publish({});
}

void AnnouncementsNotifier::publish(AnnouncementsState next) {
    if (next == m_state) return;
    m_state = std::move(next);
    emit stateChanged();
}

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
    if (m_following || !m_registry) return;
    m_following = true;
    Registry &registry = *m_registry;
    m_notifier = &registry.read(announcementsProvider);
    connect(m_notifier, &AnnouncementsNotifier::stateChanged, this,
            &AnnouncementBannerController::linesChanged);
    // The list is app-wide: a banner built after another has read it shows it at once.
    emit linesChanged();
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
        auto first = m_notifier->refresh();
        arm();
        return;
    }
    if (m_timer) m_notifier->clear();
    stop();
}

void AnnouncementBannerController::arm() {
    m_timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(m_every), [this] {
        if (!m_registry || m_registry->isTornDown() || !m_timer) return;
        auto again = m_notifier->refresh();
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
        const QString tone =
            item.tone == u"danger" || item.tone == u"warning" ? item.tone : QStringLiteral("info");
        out.push_back(QVariantMap{{QStringLiteral("id"), json_values::idText(item.id)},
                                  {QStringLiteral("title"), item.title.value_or(QString())},
                                  {QStringLiteral("message"), item.message},
                                  {QStringLiteral("tone"), tone}});
    }
    return out;
}
