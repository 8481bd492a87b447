/*
 * Merges a paged list into one by asking for its pages strictly in turn, leaving out repeated ids.
 * After each page the read ends if the page was empty or the answer shows no more, and only then
 * is the page bound tested.
 */
#include "core/paged_list.h"

#include "core/json_values.h"

#include <QSet>

using Json = nlohmann::ordered_json;

bool morePagesAfter(const Json &answer, std::size_t entriesOnPage, int perPage) {
    const Json &meta = json_values::at(answer, "meta");
    const Json &current = json_values::at(meta, "current_page");
    const Json &last = json_values::at(meta, "last_page");
    // Page 3 of 3 ends the list; page 2 of 3 goes on.
    if (current.is_number() && last.is_number()) return current.get<double>() < last.get<double>();
    const Json &links = json_values::at(answer, "links");
    if (links.is_object() && links.contains("next")) return !links["next"].is_null();
    return perPage > 0 && entriesOnPage >= std::size_t(perPage);
}

QCoro::Task<PagedList> readEveryPage(TavriloApi &api, QString path, ApiQuery query, int perPage,
                                     int maxPages) {
    PagedList list;
    QSet<std::int64_t> seen;
    for (int page = 1;; ++page) {
        ApiQuery asked = query;
        asked.append({QStringLiteral("per_page"), QString::number(perPage)});
        // The first page goes as the list alone, as a service without pages reads it too.
        if (page > 1) asked.append({QStringLiteral("page"), QString::number(page)});
        auto asking = api.getObject(path, asked);
        const Json answer = co_await asking;
        list.pages = page;
        const Json &data = json_values::at(answer, "data");
        if (!data.is_null() && !data.is_array()) throw PagedListError("a page's \"data\" is not a list");
        // Counted before repeats are dropped, so a full page of entries already read still counts
        // as full.
        const std::size_t onPage = data.is_array() ? data.size() : 0;
        for (const Json &entry : data.is_array() ? data : Json::array()) {
            // An entry without a whole id cannot be compared, so it is kept.
            if (const auto id = json_values::wholeId(json_values::at(entry, "id"))) {
                if (seen.contains(*id)) continue;
                seen.insert(*id);
            }
            list.entries.push_back(entry);
        }
        // An empty page ends the list whatever the rest of the answer claims.
        if (onPage == 0 || !morePagesAfter(answer, onPage, perPage)) co_return list;
        // Reached only when more follows, so a list ending exactly on page `maxPages` is not
        // marked cut.
        if (page >= maxPages) {
            list.cut = true;
            co_return list;
        }
    }
}
