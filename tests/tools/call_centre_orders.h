#pragma once

// What the runs over call-centre orders share: orders placed as the service's operator places
// them, and the kitchen tickets that named each on a printer.

#include "support/json_of.h"
#include "support/patience.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace call_centre {

// Adds `count` call-centre orders for the demo branch, as the service's operator does; their ids.
inline std::vector<std::int64_t> placeOrders(const QUrl &serviceBase, int count) {
    using Json = nlohmann::ordered_json;
    QNetworkAccessManager network;
    std::vector<std::int64_t> ids;
    for (int n = 1; n <= count; ++n) {
        QNetworkRequest request(serviceBase.resolved(QUrl(QStringLiteral("/operator/incoming"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const Json body{{"customer", "Caller " + std::to_string(n)}};
        std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(patient(20'000))) qFatal("the operator got no answer");
        const Json answer = jsonOf(reply->readAll());
        ids.push_back(answer["data"]["id"].get<std::int64_t>());
    }
    return ids;
}

// How many kitchen tickets name each order, by its reference.
inline std::map<QString, int> ticketsByOrder(const QByteArray &printed) {
    std::map<QString, int> tickets;
    static const QRegularExpression reference(QStringLiteral("Order (CC-\\d+)\\n"));
    auto found = reference.globalMatch(QString::fromLatin1(printed));
    while (found.hasNext())
        ++tickets[found.next().captured(1)];
    return tickets;
}

} // namespace call_centre
