#include "local_service/kitchen_jobs.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace local_service {

namespace {

QByteArray kitchenAscii(const QString &text) {
    QByteArray out;
    for (const QChar c : text)
        if (c.unicode() >= 32 && c.unicode() <= 126) out.append(char(c.unicode()));
    return out;
}

// What tells two items apart for the kitchen: the item less its quantity.
std::string kitchenKeyOf(const Json &item) {
    Json key = item;
    key.erase("quantity");
    return key.dump();
}

std::int64_t kitchenUnits(const Json &item) {
    const auto found = item.find("quantity");
    return found != item.end() && found->is_number() ? found->get<std::int64_t>() : 0;
}

// The units of `a` beyond those of `b`, per kind of item, in the order of `a`.
std::vector<std::pair<Json, std::int64_t>> kitchenBeyond(const Json &a, const Json &b) {
    std::map<std::string, std::int64_t> left;
    if (b.is_array())
        for (const Json &item : b)
            if (item.is_object()) left[kitchenKeyOf(item)] += kitchenUnits(item);
    std::vector<std::pair<Json, std::int64_t>> out;
    if (!a.is_array()) return out;
    for (const Json &item : a) {
        if (!item.is_object()) continue;
        std::int64_t &available = left[kitchenKeyOf(item)];
        const std::int64_t taken = std::min(kitchenUnits(item), std::max<std::int64_t>(available, 0));
        available -= taken;
        if (kitchenUnits(item) - taken > 0) out.emplace_back(item, kitchenUnits(item) - taken);
    }
    return out;
}

QString kitchenNameOf(const Json &menu, const Json &item) {
    const auto wanted = item.find("variant_id");
    const auto products = menu.find("products");
    if (wanted == item.end() || products == menu.end() || !products->is_array())
        return QStringLiteral("Item");
    for (const Json &product : *products) {
        const auto variants = product.find("variants");
        if (variants == product.end() || !variants->is_array()) continue;
        for (const Json &variant : *variants)
            if (variant.value("id", Json()) == *wanted)
                return QString::fromStdString(product.value("name", std::string("Item")) + " " +
                                              variant.value("name", std::string()))
                    .trimmed();
    }
    return QStringLiteral("Item");
}

QByteArray kitchenTicket(const QString &title, const QString &orderNo, const QString &table, const Json &menu,
                         const std::vector<std::pair<Json, std::int64_t>> &items, int width) {
    QByteArray out("\x1b@", 2);
    const auto line = [&](const QString &text) { out += kitchenAscii(text).left(width) + '\n'; };
    out += "\x1b\x45\x01";
    line(title);
    out += "\x1b\x45\x00";
    line(QStringLiteral("Order ") + orderNo);
    if (!table.isEmpty()) line(QStringLiteral("Table ") + table);
    line(QString(width, QLatin1Char('-')));
    for (const auto &[item, units] : items) {
        line(QString::number(units) + QStringLiteral(" x ") + kitchenNameOf(menu, item));
        if (const auto notes = item.find("notes"); notes != item.end() && notes->is_string())
            line(QStringLiteral("   ") + QString::fromStdString(notes->get<std::string>()));
    }
    line(QString(width, QLatin1Char('-')));
    out += QByteArray("\x1b\x64\x03\x1d\x56\x42\x00", 7);
    return out;
}

} // namespace

Json kitchenJobs(const DemoData &data, const Json &before, const Json &after, const QString &orderNo,
                 const QString &table) {
    const bool fresh = !before.is_array() || before.empty();
    const auto added = kitchenBeyond(after, before);
    const auto taken = kitchenBeyond(before, after);
    Json jobs = Json::array();
    if (!data.printers.is_array()) return jobs;
    for (const Json &printer : data.printers) {
        if (!printer.is_object() || printer.value("role", std::string()) != "kitchen") continue;
        const int width = printer.value("paper", std::string()) == "58mm" ? 32 : 48;
        const Json target{{"id", printer.value("id", Json())}, {"name", printer.value("name", Json())}};
        const auto job = [&](const QString &title, const std::vector<std::pair<Json, std::int64_t>> &items) {
            const QByteArray bytes = kitchenTicket(title, orderNo, table, data.menu, items, width);
            jobs.push_back(
                Json{{"escpos", bytes.toBase64().toStdString()}, {"printer", target}, {"note", nullptr}});
        };
        if (!added.empty())
            job(fresh ? QStringLiteral("NEW ORDER") : QStringLiteral("ADDED TO ORDER"), added);
        if (!taken.empty()) job(QStringLiteral("CANCELLED"), taken);
    }
    return jobs;
}

} // namespace local_service
