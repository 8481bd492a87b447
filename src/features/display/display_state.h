#pragma once

// What the customer-facing display shows at one moment: the phase of the sale, the shop, the
// order's lines and its figures. The till makes one afresh from the cart on every change of it, and
// from the pay sheet while a sale is paid, so the display never holds state of its own. It travels
// to the display as the JSON text of `toJson`.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

struct Cart;
class Menu;

// idle with no sale, cart while ringing, paying while the pay sheet is open, paid once the sale is
// taken. The JSON form is the name.
enum class DisplayPhase { idle, cart, paying, paid };

QString displayPhaseName(DisplayPhase phase);

struct DisplayLine {
    QString name{};
    std::int64_t quantity = 1;
    // The unit price times the quantity, rounded to cents.
    double amount = 0;
    // The halves, then the options, then the deal picks, one text each.
    QStringList answers{};

    nlohmann::ordered_json toJson() const;
    // None when the map does not read as a line (see `DisplayState::fromJson`).
    static std::optional<DisplayLine> fromJson(const nlohmann::ordered_json &map);

    bool operator==(const DisplayLine &) const = default;
};

struct DisplayState {
    DisplayPhase phase = DisplayPhase::idle;
    QString shop = QStringLiteral("Tavrilo");
    QString symbol = QStringLiteral("Rs");
    std::vector<DisplayLine> lines{};
    double itemsTotal = 0;
    double discount = 0;
    double tax = 0;
    double total = 0;
    // Set only once the sale is paid, when the pay sheet knows them.
    std::optional<double> paid{};
    std::optional<double> change{};
    std::optional<QString> method{};
    std::optional<QString> orderNo{};
    // The brand's primary colour as ARGB, alpha in the top byte.
    std::optional<std::int64_t> primary{};

    bool hasLines() const { return !lines.empty(); }

    // Keys in a fixed order; the optional ones only when set, a line's "answers" only when it has any.
    nlohmann::ordered_json toJson() const;
    // The state a display is sent. Missing keys (or nulls) take their defaults, and a phase name
    // that is not exactly one of ours reads as idle. None when the map is no object or a value
    // cannot be what its key holds (lines that are not a list of objects, an amount that is not a
    // number): the display keeps what it showed rather than draw half a state.
    static std::optional<DisplayState> fromJson(const nlohmann::ordered_json &map);

    bool operator==(const DisplayState &) const = default;
};

// The idle state for a cart without lines, else one display line per cart line and the items
// total: before the pay sheet the till has worked out no discount, tax or total to show.
DisplayState cartState(const Cart &cart, const Menu &menu);
