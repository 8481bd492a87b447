#pragma once

// Whether the service has a newer build of the till for this platform, asked once per registry and
// again on the support screen's "Check". The answer feeds the update banner, the screen that stops
// selling on a build the service no longer accepts, the in-app download and the diagnostics.
//
// The service is asked for the platform word "linux". One that publishes no build for this platform
// answers nothing of use, and then no update is offered or demanded.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "core/tavrilo_api.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace this_build {
inline const QString version = QStringLiteral("1.0.48");
inline constexpr std::int64_t build = 49;
// "1.0.48 (49)".
QString label();
// The word the version check names this till's platform by.
inline const QString platformWord = QStringLiteral("linux");
} // namespace this_build

// An answer of the version check whose values have the wrong type.
class UnreadableAppUpdate : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AppUpdate {
    std::optional<QString> version{};
    std::optional<std::int64_t> build{};
    // Where the installer is downloaded.
    std::optional<QString> url{};
    bool updateAvailable = false;
    bool mandatory = false;
    std::optional<QString> notes{};
    std::optional<QString> releasedAt{};
    // The published SHA-256 digest of the installer.
    std::optional<QString> sha256{};

    bool operator==(const AppUpdate &) const = default;

    // The "data" object of the answer. Missing or null values are none (the flags false; a flag is
    // true only for JSON true); a text where a number belongs, or a number where a text belongs,
    // throws UnreadableAppUpdate. A build given as a number with a fraction counts by its whole part.
    static AppUpdate fromJson(const nlohmann::ordered_json &data);
    // "<version> (<build>)", "?" for a missing build; "unknown" without a version.
    QString label() const;
};

// The version check of one registry. It asks when built and again on `recheck`; only the latest
// question may change what readers see. A failed question is not asked again by itself.
class AppUpdateCheck : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        asking,
        answered,
        // The question failed (no connection, the service's failure, an answer that does not
        // read); the answer is then the empty one.
        failed,
    };

    // `api` must outlive the check.
    explicit AppUpdateCheck(TavriloApi &api, QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    // The empty answer while asking and after a failure.
    const AppUpdate &update() const { return m_update; }
    // Known and marked mandatory: the till stops selling.
    bool requiresUpdate() const { return m_phase == Phase::answered && m_update.mandatory; }

    // Forgets the answer and asks again.
    void recheck();
    // Asks again and keeps the answer while it waits: only a new answer replaces it, so a till
    // held by a required update stays held when the question fails.
    void askAgain();
    // A question of `askAgain` is out.
    bool askingAgain() const { return m_askingAgain; }
    // The last question of `askAgain` failed; cleared by the next answer.
    bool lastAskFailed() const { return m_lastAskFailed; }

signals:
    void changed();

private:
    QCoro::Task<> ask(LatestAnswer::Ticket ticket, bool keepKnown);

    TavriloApi &m_api;
    Phase m_phase = Phase::asking;
    AppUpdate m_update;
    LatestAnswer m_questions;
    bool m_askingAgain = false;
    bool m_lastAskFailed = false;
};

inline const Provider<AppUpdateCheck> appUpdateProvider{
    "appUpdate", [](Registry &r) { return std::make_unique<AppUpdateCheck>(r.read(apiProvider)); }};
