#pragma once

// A fake service's list of open orders that answers a page at a time, newest first, telling what
// follows in one of the ways a service may: "meta", "links", nothing at all, a "meta" that never
// ends, or pages that slide by one order as a new order comes in between two reads.

#include "support/fake_service.h"

#include <QMetaType>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace open_order_pages {

enum class Says { meta, links, nothing, endlessMeta, slidingMeta };

// `orderOf(id)` is the order with that id; the service holds ids `total` (the newest) down to 1.
inline std::function<FakeReply(const ReceivedRequest &)>
pages(int total, Says says, std::function<nlohmann::ordered_json(int)> orderOf) {
    return [=](const ReceivedRequest &request) {
        const int perPage = std::max(1, request.queryValue(QStringLiteral("per_page")).toInt());
        const int page = std::max(1, request.queryValue(QStringLiteral("page")).toInt());
        const int lastPage = std::max(1, (total + perPage - 1) / perPage);
        // A sliding list starts each later page one order early: the newest came in meanwhile.
        const int from = (page - 1) * perPage - (says == Says::slidingMeta && page > 1 ? 1 : 0);
        nlohmann::ordered_json data = nlohmann::ordered_json::array();
        for (int at = from; at < std::min(total, from + perPage); ++at)
            data.push_back(orderOf(total - at));
        nlohmann::ordered_json answer{{"data", std::move(data)}};
        switch (says) {
        case Says::meta:
        case Says::slidingMeta:
            answer["meta"] = {{"current_page", page}, {"last_page", lastPage}, {"total", total}};
            break;
        case Says::endlessMeta:
            answer["meta"] = {{"current_page", page}, {"last_page", page + 1}};
            break;
        case Says::links:
            answer["links"] = {
                {"next", page < lastPage ? nlohmann::ordered_json("orders?page=" + std::to_string(page + 1))
                                         : nlohmann::ordered_json()}};
            break;
        case Says::nothing:
            break;
        }
        return FakeReply::json(200, answer);
    };
}

} // namespace open_order_pages

Q_DECLARE_METATYPE(open_order_pages::Says)
