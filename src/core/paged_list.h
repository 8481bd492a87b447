#pragma once

// A list the service answers a page at a time: the till asks for "page" 1, 2, … while the answer
// says more follows, so nothing past the first page is out of its reach. A bound on the pages keeps
// a service that never stops saying "more" from holding the till; a list cut by it says so.

#include "core/tavrilo_api.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <vector>

// A page whose "data" is there and not a list.
class PagedListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PagedList {
    // Every entry of every page read, in the order listed. An entry with the "id" of one already
    // read is left out: a list that moved between two pages repeats what slid over the edge.
    std::vector<nlohmann::ordered_json> entries;
    // The bound stopped the read while the service still had more.
    bool cut = false;
    // Pages asked for.
    int pages = 0;
    // The list moved while it was read and may lack an entry that was there throughout: a copy
    // kept of it must not drop what it does not list.
    bool unsettled = false;
};

// Whether an answer of `perPage` entries asked says another page follows: "meta" "current_page"
// below "last_page" when the answer has both numbers; else "links" "next" not null when it has
// that key; else a full page.
bool morePagesAfter(const nlohmann::ordered_json &answer, std::size_t entriesOnPage, int perPage);

// Reads `path` with `query` and "per_page" = `perPage`, page after page, at most `maxPages` of
// them. Throws the service's ApiFailure and, for a "data" that is no list, PagedListError.
QCoro::Task<PagedList> readEveryPage(TavriloApi &api, QString path, ApiQuery query, int perPage,
                                     int maxPages);
