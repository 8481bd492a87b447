#pragma once

// Codes (barcodes, SKUs) found in one step instead of a walk over a large menu's variants. The
// index keeps only each code's hash and where it sits, not the code: the caller reads the code
// there when asked whether it matches. Places given under one hash are offered in the order they
// were added, so the first added that matches answers, as a walk in that order would.

#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

class CodeIndex {
public:
    // A product's index in the menu and, for a variant's code, the variant's index in it.
    struct Place {
        std::uint32_t product = 0;
        std::uint32_t variant = 0;
    };

    void add(QStringView code, Place place);
    // Called once every code is added, before the first `find`.
    void seal();

    // The first place added under `code` for which `holds(place)` is true; none when no place is.
    template <class Holds> std::optional<Place> find(QStringView code, Holds holds) const {
        const std::uint32_t wanted = hashOf(code);
        for (auto at = firstWith(wanted); at != m_entries.end() && at->hash == wanted; ++at)
            if (holds(at->place)) return at->place;
        return std::nullopt;
    }

private:
    // Sorted by hash once sealed; entries of one hash stay in the order they were added.
    struct Entry {
        std::uint32_t hash = 0;
        Place place{};
    };
    static std::uint32_t hashOf(QStringView code);
    std::vector<Entry>::const_iterator firstWith(std::uint32_t hash) const;

    std::vector<Entry> m_entries;
};
