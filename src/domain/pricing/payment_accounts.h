#pragma once

// The company's payment accounts from the menu bundle (card machines, wallets, bank accounts), and
// the pay sheet's questions about them: which methods to offer and which account a method uses.

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct PaymentAccountOption {
    std::int64_t id = 0;
    QString name{};
    // "method", else "kind", else "wallet"; a value that is no text counts as missing.
    QString method{};
    bool isDefault = false;

    bool operator==(const PaymentAccountOption &) const = default;

    // The bundle's "payment_accounts", in order; entries without a numeric id and a text name are
    // skipped. None for no bundle or no list.
    static std::vector<PaymentAccountOption> fromBundle(const nlohmann::ordered_json *data);
};

struct PaymentAccountList {
    std::vector<PaymentAccountOption> accounts{};

    std::vector<PaymentAccountOption> ofMethod(const QString &method) const;
    // The method's account marked default, else its first; none when it has none.
    std::optional<PaymentAccountOption> defaultFor(const QString &method) const;
    std::optional<PaymentAccountOption> byId(std::optional<std::int64_t> id) const;
    // With no accounts at all only card is offered (without an account); else the methods that
    // have one.
    bool offers(const QString &method) const;
};
