#include "domain/open_orders_read.h"

#include <QLocale>

QCoro::Task<PagedList> open_orders::readAll(TavriloApi &api) {
    return readEveryPage(api, QStringLiteral("orders"),
                         {{QStringLiteral("status"), QStringLiteral("held,confirmed")}}, perPage, maxPages);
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
    return QLocale(QLocale::English).toString(*count) +
           (*count >= perPage * maxPages ? QStringLiteral(" or more") : QString()) +
           QStringLiteral(" open order(s) are still on the server, not paid.");
}
