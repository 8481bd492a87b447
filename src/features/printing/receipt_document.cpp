/*
 * Turns one sale's loosely typed JSON maps into the strings and label/value pairs a receipt
 * prints. Lookups go through the lenient readers of document_values, and blank text is mostly
 * dropped here, so a renderer can place what it gets without checking it again. The channel,
 * delivery and discount reason readings also apply the shop's settings themselves. Nothing is
 * cached or changed, so the methods can be called in any order.
 */
#include "features/printing/receipt_document.h"

#include "features/printing/document_values.h"
#include "features/printing/free_label.h"

using namespace document_values;
using namespace Qt::StringLiterals;

ReceiptDocument::Json ReceiptDocument::toJson() const {
    return Json{{"order", order},       {"company", company}, {"branch", branch},
                {"settings", settings}, {"is_test", isTest},  {"logo", logo}};
}

const ReceiptDocument::Json &ReceiptDocument::setting(const char *key) const { return at(settings, key); }

bool ReceiptDocument::on(const char *key) const { return truthy(setting(key)); }

QString ReceiptDocument::money(const Json &value) { return money(number(value)); }

// The sign is taken from the amount before it is rounded, so -0.004 still gets its minus;
// groupedMoney supplies the digits without one.
QString ReceiptDocument::money(double amount) {
    return (amount < 0 ? u"-"_s : QString()) + groupedMoney(amount);
}

QString ReceiptDocument::variantOf(const Json &line) {
    const QString variant = text(at(line, "variant_name"));
    // Case matters here: a variant named "regular" would print.
    return variant == u"Regular" ? QString() : variant;
}

namespace {

// The half maps whose trimmed name is not empty, with that name.
QList<QPair<QString, ReceiptDocument::Json>> namedHalves(const ReceiptDocument::Json &item) {
    QList<QPair<QString, ReceiptDocument::Json>> out;
    for (const auto &half : maps(at(item, "halves"))) {
        const QString name = text(at(half, "name")).trimmed();
        if (!name.isEmpty()) out.append({name, half});
    }
    return out;
}

} // namespace

QList<QString> ReceiptDocument::halvesOf(const Json &item) {
    QList<QString> out;
    for (const auto &[name, half] : namedHalves(item))
        out.append(name);
    return out;
}

QList<QList<QString>> ReceiptDocument::halfOptionsOf(const Json &item) {
    QList<QList<QString>> out;
    for (const auto &[name, half] : namedHalves(item)) {
        QList<QString> options;
        for (const auto &option : maps(at(half, "modifiers"))) {
            const QString optionName = text(at(option, "name")).trimmed();
            if (!optionName.isEmpty()) options.append(optionName);
        }
        // Appended even when empty, so that list k belongs to name k of halvesOf: a plain "Tikka"
        // beside a "Fajita" with "Cheese" gives [[], ["Cheese"]].
        out.append(options);
    }
    return out;
}

std::optional<QString> ReceiptDocument::freeOfferOf(const Json &item) {
    const Json &offer = at(item, "free_offer");
    // An offer map without a name still counts as an offer and gets whatever label freeLabel makes
    // of that; any other type means no offer.
    if (!offer.is_object()) return std::nullopt;
    return freeLabel(text(at(offer, "name")));
}

QList<ReceiptDocument::Labelled> ReceiptDocument::channelLines() const {
    QList<Labelled> out;
    // A channel name alone is not enough: the order must also carry a truthy channel_id.
    if (!on("show_channel") || !truthy(at(order, "channel_id"))) return out;
    const QString channel = text(at(order, "channel")).trimmed();
    const QString reference = text(at(order, "channel_ref")).trimmed();
    if (!channel.isEmpty()) out.append({u"Channel"_s, channel});
    if (!reference.isEmpty()) out.append({u"Their ref"_s, reference});
    return out;
}

QList<ReceiptDocument::Labelled> ReceiptDocument::deliveryLines() const {
    QList<Labelled> out;
    if (!on("show_customer") || text(at(order, "type")) != u"delivery") return out;
    const QString address = text(at(at(order, "customer"), "address")).trimmed();
    const QString note = text(at(order, "notes")).trimmed();
    if (!address.isEmpty()) out.append({u"Address"_s, address});
    if (!note.isEmpty()) out.append({u"Note"_s, note});
    return out;
}

bool ReceiptDocument::isPrePayment() const {
    const QString status = text(at(order, "status"));
    return status == u"held" || status == u"confirmed";
}

QList<ReceiptDocument::Labelled> ReceiptDocument::taxNumbers() const {
    QList<Labelled> out;
    // The order is a preference: a branch with both a PNTN and an NTN prints the PNTN only, since
    // the loop stops at the first filled key. STRN is added independently below.
    for (const char *key : {"sntn", "pntn", "ntn"}) {
        const QString value = text(at(branch, key)).trimmed();
        if (value.isEmpty()) continue;
        out.append({QString::fromLatin1(key).toUpper(), value});
        break;
    }
    const QString strn = text(at(branch, "strn")).trimmed();
    if (!strn.isEmpty()) out.append({u"STRN"_s, strn});
    return out;
}

std::optional<ReceiptDocument::Json> ReceiptDocument::logoFor(const QString &paper) const {
    const Json &entry = at(logo, paper.toStdString().c_str());
    const Json &data = at(entry, "data");
    // The order of the tests matters: get_ref throws when the value is not a string, so is_string
    // must come first.
    if (!entry.is_object() || !data.is_string() || data.get_ref<const std::string &>().empty())
        return std::nullopt;
    return entry;
}

// Any other value, a missing one included, means text.
bool ReceiptDocument::wantsImage() const { return text(setting("render")) == u"image"; }

std::optional<QString> ReceiptDocument::discountReason() const {
    if (!on("show_discount_reason")) return std::nullopt;
    const QString reason = text(at(order, "discount_reason")).trimmed();
    if (reason.isEmpty()) return std::nullopt;
    return reason;
}
