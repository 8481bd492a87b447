#pragma once

// One sale as the till prints it: the order with its lines, payments and totals, the company and
// branch heading the receipt, the shop's receipt settings and its logos per paper. The till builds
// one for a sale it holds offline; a sale the service took prints the service's own bytes instead.
// The maps are kept as they came, and every reading below is lenient: a missing or mistyped value
// is empty, 0, off or none, never a failure.

#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class ReceiptDocument {
public:
    using Json = nlohmann::ordered_json;
    using Labelled = QPair<QString, QString>;

    Json order = Json::object();
    Json company = Json::object();
    Json branch = Json::object();
    Json settings = Json::object();
    // False for every document the till builds; the renderers do not read it.
    bool isTest = false;
    // One entry per paper word ("58mm", "80mm"), each with "width", "height" and base64 "data".
    Json logo = Json::object();

    // "order", "company", "branch", "settings", "is_test", "logo", the maps as they are.
    Json toJson() const;

    // The settings value, as stored (null when missing).
    const Json &setting(const char *key) const;
    // Whether a setting is switched on; the text settings are their own switch.
    bool on(const char *key) const;

    // Signed money as the receipt prints it: "-1,234.50". A negative amount that writes as 0.00
    // keeps its sign ("-0.00"), unlike the drawer slip's money.
    static QString money(const Json &value);
    static QString money(double amount);

    // A line's variant worth printing: any but the "Regular" one every product has.
    static QString variantOf(const Json &line);
    // The trimmed, non-empty names of the item's halves.
    static QList<QString> halvesOf(const Json &item);
    // For the halves `halvesOf` keeps, in order: the trimmed, non-empty names of their options.
    static QList<QList<QString>> halfOptionsOf(const Json &item);
    // The free offer's label when "free_offer" is a map, else none.
    static std::optional<QString> freeOfferOf(const Json &item);

    // ("Channel", name) and ("Their ref", reference) when the channel shows and the order has one.
    QList<Labelled> channelLines() const;
    // ("Address", ...) and ("Note", ...) of a delivery when the customer shows.
    QList<Labelled> deliveryLines() const;
    // A held or confirmed order: printed before it is paid.
    bool isPrePayment() const;
    // The first of SNTN, PNTN and NTN the branch has, then STRN.
    QList<Labelled> taxNumbers() const;
    // A copy of the logo for that paper when its "data" is a non-empty text.
    std::optional<Json> logoFor(const QString &paper) const;
    // The receipt asks to print as one picture.
    bool wantsImage() const;
    // The discount's reason when it is to show and there is one.
    std::optional<QString> discountReason() const;
};
