#pragma once

// This till as the central service knows it. Much of the till reads it: the menu is kept and looked
// up under its branch, sales and drawers carry its ids, and offline selling is allowed only when it
// says so. Pairing writes the same JSON into the secure store.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Deliberately without equality: every refresh publishes a new record, and everything that depends
// on it runs again even when nothing in it changed.
struct TerminalInfo {
    qint64 id = 0;
    QString name = QStringLiteral("Till");
    qint64 branchId = 0;
    QString branch;
    bool offlineSelling = true;
    std::optional<qint64> companyId;
    std::optional<QString> businessDate;

    // Missing keys and values of the wrong type take their defaults; numbers are truncated.
    static TerminalInfo fromJson(const nlohmann::ordered_json &json);
    // All seven keys in a fixed order; the optional ones as null when absent.
    nlohmann::ordered_json toJson() const;
};
