#pragma once

// A drawer's declaration as the close sheet shows it: titled sections of labelled amounts and,
// once the drawer was counted, whether it balanced. The figures may be the till's own or the
// service's; amounts read with the till's one amount reader (numbers and texts that spell one).

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace declaration_view {

struct Row {
    QString label;
    double amount = 0;
    bool operator==(const Row &) const = default;
};

struct Section {
    QString title;
    QList<Row> rows;
    bool operator==(const Section &) const = default;
};

enum class Balance { balanced, shortOf, over };

QList<Section> sectionsOf(const nlohmann::ordered_json &figures);
// What else than the cash taken moved the drawer's expected cash, each when above 0, money that
// left negative: the rows between "Cash taken" and "Expected in the drawer".
QList<Row> cashMovesOf(const nlohmann::ordered_json &figures);
// None while "cash_variance" holds no value.
std::optional<double> varianceOf(const nlohmann::ordered_json &figures);
Balance balanceOf(double variance);

// For the view: [{ title, rows: [{ label, amount }] }] with amounts written as money.
QVariantList sectionsForView(const nlohmann::ordered_json &figures);
// { shown, kind ("balanced", "short", "over"), label, amount }.
QVariantMap bannerForView(const nlohmann::ordered_json &figures);

} // namespace declaration_view
