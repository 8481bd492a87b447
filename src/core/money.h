#pragma once

// Amounts of the till: floating-point numbers in major currency units. `Money` rounds them to
// cents, adds them up, takes percentages and turns them into display text. It holds no state and
// has no instances. Nothing here depends on a locale.

#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ranges>

class Money {
public:
    Money() = delete;

    // The largest magnitude an amount of the till can have, far above any sale or drawer.
    static constexpr double maxAmount = 1e12;

    // Whether a number read from outside (a service answer, a kept payload) is an amount: finite and
    // within ±maxAmount. Readers take anything else as a text that spells no number; 1e307 would
    // otherwise round to infinity and print as "Rs inf.inf".
    static bool isAmount(double value);

    // The smallest amount that can be paid out, moved or spent.
    static constexpr double cent = 0.01;
    // Whether a typed figure can be paid out, moved or spent: an amount of at least a cent. A
    // smaller one would round to nothing, which the service refuses on every sending.
    static bool isPayable(double value) { return isAmount(value) && value >= cent; }

    // Rounds to 2 decimals: half away from zero on the floating-point product value * 100, with
    // no tolerance (1.005 gives 1.00, 0.005 gives 0.01); a negative value that rounds to zero
    // gives negative zero.
    static double round(double value);

    // Integers are multiplied by 100 exactly.
    template <std::integral T>
    requires(!std::same_as<T, bool>) static double round(T value) {
        constexpr auto limit = std::numeric_limits<std::int64_t>::max() / 100;
        if constexpr (std::is_signed_v<T>) {
            if (value >= -limit && value <= limit)
                return static_cast<double>(static_cast<std::int64_t>(value) * 100) / 100.0;
        } else {
            if (value <= static_cast<std::uint64_t>(limit))
                return static_cast<double>(static_cast<std::int64_t>(value) * 100) / 100.0;
        }
        return round(static_cast<double>(value)); // far beyond any amount of the till
    }

    // Adds the values in order starting from 0.0, then rounds once. Empty gives 0.
    template <std::ranges::input_range R>
    requires std::convertible_to < std::ranges::range_reference_t<R>,
    double > static double sum(const R &values) {
        double total = 0.0;
        for (auto &&value : values)
            total += static_cast<double>(value);
        return round(total);
    }
    static double sum(std::initializer_list<double> values) {
        return sum<std::initializer_list<double>>(values);
    }

    // round(amount * percent / 100).
    static double percentOf(double amount, double percent);

    // "5" for 5.0, "-3" for -3.0, else the shortest decimal text that reads back as the same
    // number ("2.5", "0.1"); never exponent notation. Negative zero gives "0".
    static QString trim(double value);

    // "Rs 1,234.50", "-Rs 1,234.50", "5.00" for an empty symbol; negative zero prints as zero.
    static QString format(double amount, QStringView symbol = u"Rs");
};
