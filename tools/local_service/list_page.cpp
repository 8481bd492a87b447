/*
 * Cuts a JSON list into the pages a call asks for. pagingOf reads size and page from the query,
 * and pagedAnswer slices the list by them and builds the links; it divides by perPage, which
 * pagingOf keeps at 1 or more.
 */
#include "local_service/list_page.h"

#include <algorithm>

namespace local_service {

namespace {

Json linkTo(const QString &path, QUrlQuery query, std::int64_t page) {
    // The old page goes first, or the link would carry two of them.
    query.removeAllQueryItems(QStringLiteral("page"));
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    return (path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded)).toStdString();
}

} // namespace

ListPaging pagingOf(const QUrlQuery &query, std::int64_t defaultPerPage, std::int64_t maxPerPage) {
    bool sized = false;
    const qlonglong perPage = query.queryItemValue(QStringLiteral("per_page")).toLongLong(&sized);
    bool numbered = false;
    const qlonglong page = query.queryItemValue(QStringLiteral("page")).toLongLong(&numbered);
    return {.perPage = std::clamp<std::int64_t>(sized ? perPage : defaultPerPage, 1, maxPerPage),
            .page = numbered ? std::max<std::int64_t>(page, 1) : 1};
}

Json pagedAnswer(const Json &all, const ListPaging &paging, const QString &path, const QUrlQuery &query) {
    const auto total = std::int64_t(all.size());
    // Rounds up: 101 entries at 50 a page give (101 + 49) / 50 = 3 pages, and an empty list still
    // has one.
    const std::int64_t lastPage = std::max<std::int64_t>(1, (total + paging.perPage - 1) / paging.perPage);
    Json data = Json::array();
    const std::int64_t from = (paging.page - 1) * paging.perPage;
    for (std::int64_t at = from; at < total && at < from + paging.perPage; ++at)
        data.push_back(all[std::size_t(at)]);
    // Past the end, "prev" leads back to the last real page: asked for page 9 of 3, it names 3.
    return {{"data", std::move(data)},
            {"meta",
             {{"current_page", paging.page},
              {"last_page", lastPage},
              {"per_page", paging.perPage},
              {"total", total}}},
            {"links",
             {{"next", paging.page < lastPage ? linkTo(path, query, paging.page + 1) : Json(nullptr)},
              {"prev",
               paging.page > 1 ? linkTo(path, query, std::min(paging.page - 1, lastPage)) : Json(nullptr)}}}};
}

} // namespace local_service
