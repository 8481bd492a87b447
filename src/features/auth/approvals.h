#pragma once

// Manager consent for what a cashier may not do alone. The service checks a manager's PIN and
// answers with an approval token; when it cannot be asked, the till checks the PIN against the
// managers it remembers and grants an approval without a token, recorded as an offline approval
// so the service learns later who approved and when.

#include "core/date_time.h"
#include "core/device_clock.h"
#include "core/failure_sentence.h"
#include "core/registry.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "domain/offline_approval.h"
#include "features/auth/offline_credentials.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>

struct Approval {
    QString approverName;
    // Never set when granted on the till.
    std::optional<QString> token;
    std::optional<std::int64_t> approverId;
    bool grantedOnTill = false;

    // The record a request carries instead of a token: only for an approval granted on the till
    // that names its approver, stamped with the device's time.
    std::optional<OfflineApproval> offlineFor(ApprovalAction action) const;
    std::optional<OfflineApproval> offlineFor(ApprovalAction action, const DeviceClock &clock) const;
};

// The till itself refused the PIN.
class ApprovalRefused : public std::runtime_error, public CashierSentence {
public:
    explicit ApprovalRefused(QString message)
        : std::runtime_error("approval refused on the till"), CashierSentence(message),
          message(std::move(message)) {}
    const QString message;
};

class ApprovalService {
public:
    ApprovalService(TavriloApi &api, OfflineCredentials &credentials, OfflineStore &offlineStore);

    // Asks the service; when it cannot be reached, fails, or refuses the signed-in session, asks
    // the till instead. Throws the service's other refusals as ApiFailure, and ApprovalRefused.
    QCoro::Task<Approval> approve(ApprovalAction action, std::int64_t branchId,
                                  std::optional<double> discountPercent, QString pin);
    // Owners, and branch managers of `branchId` or of no branch, remembered on this till.
    QCoro::Task<Approval> approveOnThisTill(QString pin, std::int64_t branchId);

private:
    QCoro::Task<std::int64_t> offlineDays();

    TavriloApi &m_api;
    OfflineCredentials &m_credentials;
    OfflineStore &m_offlineStore;
    ServiceLifetime m_lifetime{"the approval service"};
};

// The digits of a manager PIN under the bundle's "approvals.pin_length"; 4 without a bundle, without
// the setting, or with a value that does not read as 1 to 12.
std::int64_t pinLengthFrom(const std::optional<nlohmann::ordered_json> &bundle);

inline const Provider<ApprovalService> approvalServiceProvider{
    "approvalService", [](Registry &r) {
        return std::make_unique<ApprovalService>(r.read(apiProvider), r.read(offlineCredentialsProvider),
                                                 r.read(offlineStoreProvider));
    }};
