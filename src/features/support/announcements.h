#pragma once

// The service's announcements for the till: read while someone is signed in online, refreshed on a
// fixed interval, and shown as strips over the till screen by the banner. There is nothing to
// dismiss: a strip stays for as long as the service lists it.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "core/tavrilo_api.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct TillAnnouncement {
    std::int64_t id = 0;
    // None when the service sends none or only blanks; kept untrimmed otherwise.
    std::optional<QString> title{};
    QString message{};
    // "info", "warning" or "danger"; any other word shows as "info".
    QString tone = QStringLiteral("info");

    // Throws std::invalid_argument for a row without a numeric "id".
    static TillAnnouncement fromJson(const nlohmann::ordered_json &row);
    bool operator==(const TillAnnouncement &) const = default;
};

struct AnnouncementsState {
    std::vector<TillAnnouncement> items{};
    bool operator==(const AnnouncementsState &) const = default;
};

class AnnouncementsNotifier : public QObject {
    Q_OBJECT
public:
    explicit AnnouncementsNotifier(TavriloApi &api, QObject *parent = nullptr)
        : QObject(parent), m_api(api) {}

    // The registry's notifier: it follows the sign-in, so that an answer asked for under a
    // sign-in that has since ended (or turned offline) is dropped.
    static std::unique_ptr<AnnouncementsNotifier> following(Registry &registry);

    const AnnouncementsState &state() const { return m_state; }
    // Replaces the list whole with the service's; any failure keeps the list as it is, unseen.
    // An answer to a read started before the sign-in ended, or before a clear, changes nothing.
    QCoro::Task<> refresh();
    void clear();

signals:
    void stateChanged();

private:
    void publish(AnnouncementsState next);

    TavriloApi &m_api;
    AnnouncementsState m_state;
    // Moves on at every clear and every end of an online sign-in; a read keeps the value it
    // started under.
    LatestAnswer m_round;
};

inline const Provider<AnnouncementsNotifier> announcementsProvider{
    "announcements", [](Registry &r) { return AnnouncementsNotifier::following(r); }};
