#pragma once

// A list the service answers a page at a time: the call's "page" (from 1) and "per_page" pick the
// slice, "meta" says where it stands in the whole list and "links" "next" where the rest is.

#include "local_service/demo_data.h"

#include <QString>
#include <QUrlQuery>

#include <cstdint>

namespace local_service {

struct ListPaging {
    std::int64_t perPage = 50;
    std::int64_t page = 1;
};

// The call's page and size: a missing or unreadable "per_page" is `defaultPerPage`, held between 1
// and `maxPerPage`; a missing or unreadable "page" is the first.
ListPaging pagingOf(const QUrlQuery &query, std::int64_t defaultPerPage, std::int64_t maxPerPage);

// The answer for page `paging` of `all` (a JSON list), asked at `path` with `query`: {"data": that
// page, "meta": {"current_page", "last_page", "per_page", "total"}, "links": {"next", "prev"}}, the
// links the same call with another "page", or null past either end.
Json pagedAnswer(const Json &all, const ListPaging &paging, const QString &path, const QUrlQuery &query);

} // namespace local_service
