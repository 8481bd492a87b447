/*
 * Reads the service's announcements into a list that is replaced whole or not at all. `refresh`
 * parses the complete answer before `publish` swaps it in, and `m_round` tells it whether the
 * answer still counts after the wait.
 */
#include "features/support/announcements.h"

#include "core/json_values.h"
#include "features/auth/session.h"

#include <QPointer>

#include <exception>
#include <stdexcept>

using Json = nlohmann::ordered_json;

TillAnnouncement TillAnnouncement::fromJson(const Json &row) {
    const Json &id = json_values::at(row, "id");
    const std::optional<std::int64_t> whole = json_values::integerPart(id);
    // The throw ends in `refresh`, so one object row without a usable id discards the whole
    // answer, not just that row.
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
                        // Only drops reads under way; emptying the list is left to `clear`.
                        if (!session || session->isOffline) notifier->m_round.invalidate();
                    });
    return notifier;
}

QCoro::Task<> AnnouncementsNotifier::refresh() {
    QPointer self(this);
    // A read takes the round without advancing it, so overlapping reads under one sign-in all
    // count and the last to arrive stands.
    const LatestAnswer::Ticket round = m_round.current();
    try {
        const Json answer = co_await m_api.get(QStringLiteral("announcements"));
        // `self` comes first: the notifier, and `m_round` with it, may be gone after the wait.
        if (!self || !m_round.isLatest(round)) co_return;
        const Json &data = json_values::at(answer, "data");
        // Null data goes on and empties the list; a value of another kind leaves it.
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
    // An unchanged answer emits nothing, so the strips are not rebuilt at each interval.
    if (next == m_state) return;
    m_state = std::move(next);
    emit stateChanged();
}
