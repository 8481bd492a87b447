#pragma once

// The signed-in user as the till shows and checks it. Stored as JSON in the secure store; the boot
// screen and the session opening publish the current one to the registry.

#include "core/registry.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

struct Session {
    QString userName;
    QString roleLabel;
    QString role;
    std::optional<QString> branchName;
    std::optional<std::int64_t> branchId;
    bool mayOverridePrice = false;
    bool isOffline = false;
    std::optional<QString> email;

    bool isWaiter() const { return role == u"waiter"; }
    bool isRider() const { return role == u"rider"; }
    bool isManager() const { return role == u"company_owner" || role == u"branch_manager"; }

    // Missing or mistyped keys read as their defaults; a number for the branch id is truncated.
    static Session fromJson(const nlohmann::ordered_json &json);
    // All eight keys in a fixed order, absent ones as null.
    nlohmann::ordered_json toJson() const;

    bool operator==(const Session &) const = default;
};

inline const StateProvider<std::optional<Session>> sessionProvider{"session", std::nullopt};
