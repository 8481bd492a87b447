/*
 * Reads the branch's open orders page by page and settles on a list that two successive reads
 * agree on. readAll compares the reads by id and gathers their union as it goes, to fall back on
 * when no two agree. countOpen reduces the list to a number, or none, and stillOpenSentence words
 * it.
 */
#include "domain/open_orders_read.h"

#include "core/json_values.h"

#include <QLocale>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using Json = nlohmann::ordered_json;

QCoro::Task<PagedList> readOnce(TavriloApi &api) {
    return readEveryPage(api, QStringLiteral("orders"),
                         {{QStringLiteral("status"), QStringLiteral("held,confirmed")}}, open_orders::perPage,
                         open_orders::maxPages);
}

// The ids listed, in order; an entry without one stands as its whole text.
std::vector<std::string> idsOf(const PagedList &list) {
    std::vector<std::string> ids;
    ids.reserve(list.entries.size());
    for (const Json &entry : list.entries) {
        const std::optional<std::int64_t> id = json_values::wholeId(json_values::at(entry, "id"));
        ids.push_back(id ? std::to_string(*id) : entry.dump());
    }
    return ids;
}

// `into` with every entry of `from` it does not list yet.
void addMissing(PagedList &into, const PagedList &from) {
    std::vector<std::string> known = idsOf(into);
    // The binary search below needs sorted ids; sorting this copy leaves the entries themselves in
    // listed order, with the missing ones added at the end.
    std::ranges::sort(known);
    const std::vector<std::string> theirs = idsOf(from);
    for (std::size_t at = 0; at < theirs.size(); ++at)
        if (!std::ranges::binary_search(known, theirs[at])) into.entries.push_back(from.entries[at]);
}
} // namespace

QCoro::Task<PagedList> open_orders::readAll(TavriloApi &api) {
    auto reading = readOnce(api);
    PagedList last = co_await reading;
    // One page is one moment of the list; a list cut short is not whole whatever is read again.
    if (last.pages <= 1 || last.cut) {
        last.unsettled = last.cut;
        co_return last;
    }
    PagedList seen = last;
    // The read above counts as the first, so with maxReads at 3 at most two more follow.
    for (int read = 1; read < maxReads; ++read) {
        auto again = readOnce(api);
        PagedList next = co_await again;
        if (idsOf(next) == idsOf(last)) co_return next;
        addMissing(seen, next);
        seen.cut = seen.cut || next.cut;
        // The next read is compared with this one, not with the union, which may still hold orders
        // that have since left the list.
        last = std::move(next);
    }
    seen.unsettled = true;
    co_return seen;
}

QCoro::Task<std::optional<int>> open_orders::countOpen(TavriloApi &api) {
    try {
        auto reading = readAll(api);
        const PagedList listed = co_await reading;
        co_return int(listed.entries.size());
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QString open_orders::stillOpenSentence(std::optional<int> count) {
    if (!count || *count <= 0) return {};
    // The bound is 50 * 20 = 1,000: a count of 999 is worded as it is, one of exactly 1,000
    // already as "1,000 or more".
    return QLocale(QLocale::English).toString(*count) +
           (*count >= perPage * maxPages ? QStringLiteral(" or more") : QString()) +
           QStringLiteral(" open order(s) are still on the server, not paid.");
}
