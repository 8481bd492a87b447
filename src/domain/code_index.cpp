/*
 * Turns a lookup by code into a binary search over sorted hashes and a short walk over equal ones.
 * Entries are appended by add() and sorted by seal(); find() gives right answers only after that.
 */
#include "domain/code_index.h"

#include <QHashFunctions>

#include <algorithm>

void CodeIndex::add(QStringView code, Place place) { m_entries.push_back({hashOf(code), place}); }

void CodeIndex::seal() {
    // Stable, because find() returns the first match among equal hashes.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry &a, const Entry &b) { return a.hash < b.hash; });
    m_entries.shrink_to_fit();
}

std::uint32_t CodeIndex::hashOf(QStringView code) {
    // Thirty-two bits keep the index small; a hash two codes share only costs a comparison more.
    const std::size_t hash = qHash(code);
    // Folds the upper half into the lower. Widening first keeps the shift by 32 defined where
    // size_t has only 32 bits.
    return std::uint32_t(hash ^ (std::uint64_t(hash) >> 32));
}

std::vector<CodeIndex::Entry>::const_iterator CodeIndex::firstWith(std::uint32_t hash) const {
    // May give the end or a larger hash; find() checks for both.
    return std::lower_bound(m_entries.begin(), m_entries.end(), hash,
                            [](const Entry &entry, std::uint32_t wanted) { return entry.hash < wanted; });
}
