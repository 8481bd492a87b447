/*
 * Asks the service about the latest build and holds what it said. AppUpdateCheck takes a ticket
 * for each question, `ask` waits for the answer, and AppUpdate::fromJson reads it, throwing on a
 * text or build of the wrong type, which `ask` counts as a failed question. After the wait, a
 * question whose ticket is no longer the latest leaves the state alone. `changed` is emitted when
 * a question goes out and again when its outcome is taken.
 */
#include "features/support/app_update.h"

#include "core/json_values.h"

#include <QLoggingCategory>
#include <QPointer>

#include <cmath>
#include <exception>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcVersionCheck, "tavrilo.support.version")

std::optional<QString> textAt(const Json &data, const char *key) {
    const Json &value = json_values::at(data, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string())
        throw UnreadableAppUpdate(std::string("the version answer's \"") + key + "\" is not text");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<std::int64_t> buildAt(const Json &data) {
    const Json &value = json_values::at(data, "build");
    if (value.is_null()) return std::nullopt;
    if (value.is_number_integer() || value.is_number_unsigned()) {
        if (const auto whole = json_values::integerPart(value)) return whole;
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // The cast is defined only within the range of std::int64_t, which ends near 9.22e18; the
        // limit stays below that, and NaN and infinity are stopped first. 49.7 gives 49, while
        // 1e19 goes on to the throw.
        if (std::isfinite(number) && std::abs(number) < 9.0e18) return std::int64_t(std::trunc(number));
    }
    throw UnreadableAppUpdate("the version answer's \"build\" is not a number");
}

bool isTrue(const Json &data, const char *key) {
    const Json &value = json_values::at(data, key);
    return value.is_boolean() && value.get<bool>();
}
} // namespace

QString this_build::label() { return version + QStringLiteral(" (") + QString::number(build) + u')'; }

AppUpdate AppUpdate::fromJson(const Json &data) {
    AppUpdate update;
    update.version = textAt(data, "version");
    update.build = buildAt(data);
    update.url = textAt(data, "url");
    update.updateAvailable = isTrue(data, "update_available");
    update.mandatory = isTrue(data, "mandatory");
    update.notes = textAt(data, "notes");
    update.releasedAt = textAt(data, "released_at");
    update.sha256 = textAt(data, "sha256");
    return update;
}

QString AppUpdate::label() const {
    if (!version) return QStringLiteral("unknown");
    return *version + QStringLiteral(" (") + (build ? QString::number(*build) : QStringLiteral("?")) + u')';
}

AppUpdateCheck::AppUpdateCheck(TavriloApi &api, QObject *parent) : QObject(parent), m_api(api) { recheck(); }

void AppUpdateCheck::recheck() {
    const LatestAnswer::Ticket ticket = m_questions.ask();
    m_phase = Phase::asking;
    m_update = {};
    m_askingAgain = false;
    m_lastAskFailed = false;
    emit changed();
    // The coroutine starts at once and runs on after this handle is gone, so nothing has to store
    // the task.
    auto asking = ask(ticket, false);
}

void AppUpdateCheck::askAgain() {
    // While a first question is out there is nothing to keep: that question answers.
    if (m_phase == Phase::asking || m_askingAgain) return;
    const LatestAnswer::Ticket ticket = m_questions.ask();
    m_askingAgain = true;
    emit changed();
    auto asking = ask(ticket, true);
}

QCoro::Task<> AppUpdateCheck::ask(LatestAnswer::Ticket ticket, bool keepKnown) {
    QPointer self(this);
    AppUpdate update;
    bool failed = false;
    try {
        auto getting = m_api.get(QStringLiteral("app/version"),
                                 {{QStringLiteral("build"), QString::number(this_build::build)},
                                  {QStringLiteral("platform"), this_build::platformWord}});
        const Json answer = co_await getting;
        const Json &data = json_values::at(answer, "data");
        // An answer without a "data" object reads as an empty AppUpdate: the question counts as
        // answered, with no update offered.
        update = AppUpdate::fromJson(data.is_object() ? data : Json::object());
    } catch (const std::exception &error) {
        // Never a secret in here: the client's failures carry the service's sentence only.
        qCInfo(lcVersionCheck) << "the version check failed:" << error.what();
        failed = true;
    } catch (...) {
        failed = true;
    }
    // The check may have been destroyed during the wait, so `self` is tested before any member is
    // touched.
    if (!self || !m_questions.isLatest(ticket)) co_return;
    m_askingAgain = false;
    m_lastAskFailed = keepKnown && failed;
    // A failed `askAgain` leaves phase and answer as they were: with a mandatory update known,
    // requiresUpdate stays true. A failed `recheck` has nothing to keep and ends in Phase::failed.
    if (!m_lastAskFailed) {
        m_phase = failed ? Phase::failed : Phase::answered;
        m_update = failed ? AppUpdate{} : std::move(update);
    }
    emit changed();
}
