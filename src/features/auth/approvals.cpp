/*
 * Obtains a manager's approval from the service or, failing that, from the managers remembered on
 * the till. approve posts the PIN and sorts the outcome into a grant, a refusal to rethrow, or a
 * fall back to approveOnThisTill. A grant that names its approver is remembered with the PIN,
 * which is what gives the till managers to check later. Both paths share one guess limiter, and
 * the lifetime token is checked after an await before members are used again.
 */
#include "features/auth/approvals.h"

#include "core/json_values.h"
#include "features/auth/auth_json.h"

using nlohmann::ordered_json;

namespace {
const QString tillRefusalMessage =
    QStringLiteral("That PIN was not accepted. With no internet, only a manager who has authorised on this "
                   "till before can approve.");

// These kinds mean the PIN itself was not judged. Adding a kind that stands for a refused PIN
// would give that PIN a second chance on the till.
bool fallsBackToTill(ApiFailureKind kind) {
    return kind == ApiFailureKind::offline || kind == ApiFailureKind::server ||
           kind == ApiFailureKind::unauthenticated;
}

// The result refers either into json or to the static empty object, so lookups can be chained
// without tests. The caller must keep json alive while using it.
const ordered_json &objectAt(const ordered_json &json, const char *key) {
    static const ordered_json empty = ordered_json::object();
    const ordered_json &value = json_values::at(json, key);
    return value.is_object() ? value : empty;
}
} // namespace

std::optional<OfflineApproval> Approval::offlineFor(ApprovalAction action) const {
    static const SystemDeviceClock deviceClock;
    return offlineFor(action, deviceClock);
}

std::optional<OfflineApproval> Approval::offlineFor(ApprovalAction action, const DeviceClock &clock) const {
    if (!grantedOnTill || !approverId) return std::nullopt;
    return OfflineApproval{action, *approverId, clock.now()};
}

ApprovalService::ApprovalService(TavriloApi &api, OfflineCredentials &credentials, OfflineStore &offlineStore)
    : m_api(api), m_credentials(credentials), m_offlineStore(offlineStore) {}

QCoro::Task<Approval> ApprovalService::approve(ApprovalAction action, std::int64_t branchId,
                                               std::optional<double> discountPercent, QString pin) {
    const auto alive = m_lifetime.token();
    ordered_json body = ordered_json::object();
    body["action"] = wireWord(action).toStdString();
    body["pin"] = pin.toStdString();
    body["branch_id"] = branchId;
    if (discountPercent) body["discount_percent"] = *discountPercent;

    ordered_json answer;
    // The outcome is noted here and acted on after the handler, because co_await is not allowed
    // inside a catch block.
    bool askTill = false;
    std::optional<ApiFailure> judged;
    try {
        auto posting = m_api.postObject(QStringLiteral("approvals"), body);
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        alive.check();
        if (!fallsBackToTill(failure.kind)) {
            // The service judged the PIN itself.
            judged.emplace(failure);
        } else {
            askTill = true;
        }
    }
    alive.check();
    if (judged) {
        // The limiter counts misses on the till, so an answer from the service, even a refusal,
        // starts the count again.
        auto clearing = m_credentials.guesses().reset();
        co_await clearing;
        throw *judged;
    }
    if (askTill) {
        auto onTill = approveOnThisTill(pin, branchId);
        co_return co_await onTill;
    }
    auto clearing = m_credentials.guesses().reset();
    co_await clearing;
    alive.check();

    const ordered_json &data = objectAt(answer, "data");
    const ordered_json &approver = objectAt(data, "approver");
    const ordered_json &token = json_values::at(data, "token");
    // A null token or id passes and leaves its field unset; another type throws here, before the
    // approver is remembered.
    if (!token.is_null() && !token.is_string())
        throw std::runtime_error("the approval answer holds a token that is not text");
    const ordered_json &id = json_values::at(approver, "id");
    const std::optional<std::int64_t> approverId = json_values::wholeId(id);
    if (!id.is_null() && !approverId)
        throw std::runtime_error("the approval answer holds an approver id that is not a whole number");
    const ordered_json &name = json_values::at(approver, "name");
    const QString approverName = name.is_null() ? QStringLiteral("Manager") : json_values::textForm(name);

    // Without an id there is nobody to file the PIN under, so the approval is returned but not
    // remembered.
    if (approverId) {
        auto remembering = m_credentials.rememberApproval(*approverId, approverName, pin);
        co_await remembering;
        alive.check();
    }
    Approval approval;
    approval.approverName = approverName;
    if (token.is_string()) approval.token = QString::fromStdString(token.get<std::string>());
    approval.approverId = approverId;
    co_return approval;
}

QCoro::Task<Approval> ApprovalService::approveOnThisTill(QString pin, std::int64_t branchId) {
    const auto alive = m_lifetime.token();
    GuessLimiter &guesses = m_credentials.guesses();
    auto refusing = guesses.refusal();
    if (std::optional<QString> wait = co_await refusing) throw ApprovalRefused(*wait);
    alive.check();
    auto limiting = offlineDays();
    const std::int64_t limit = co_await limiting;
    alive.check();
    // Asked a second time because another attempt may have missed while the day limit was being
    // read. The first test spares that read when the till is already refusing.
    auto refusingAgain = guesses.refusal();
    if (std::optional<QString> wait = co_await refusingAgain) throw ApprovalRefused(*wait);
    alive.check();
    auto finding = m_credentials.approve(limit, pin, branchId);
    const std::optional<OfflineCredential> manager = co_await finding;
    alive.check();
    if (!manager) {
        // The miss is counted before the refusal is thrown, so the next attempt meets the updated
        // count.
        auto counting = guesses.missed();
        co_await counting;
        throw ApprovalRefused(tillRefusalMessage);
    }
    auto clearing = guesses.reset();
    co_await clearing;
    alive.check();
    Approval approval;
    approval.approverName = manager->name;
    approval.approverId = manager->userId;
    // Together with approverId this lets offlineFor build the record sent in place of a token.
    approval.grantedOnTill = true;
    co_return approval;
}

QCoro::Task<std::int64_t> ApprovalService::offlineDays() { return offlineLoginDays(m_offlineStore); }

// A setting of 6 is kept, while 0 and 13 both come back as 4.
std::int64_t pinLengthFrom(const std::optional<ordered_json> &bundle) {
    if (!bundle) return 4;
    const std::int64_t length = auth_json::bundleSetting(*bundle, "approvals.pin_length", 4);
    // A length the dialog cannot sensibly take (none, or more digits than any PIN) reads as 4.
    return length >= 1 && length <= 12 ? length : 4;
}
