#pragma once

// Bodies of a 2xx answer that are not a JSON object: what a proxy, a captive portal or a broken
// service hands back instead of the service's answer. A call that must not mistake them for an
// answer is tested against each.

#include <QByteArray>
#include <QList>

struct StrayBody {
    const char *name;
    QByteArray body;
    QByteArray contentType;
};

inline const QList<StrayBody> strayBodies = {
    {"HTML page", "<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html"},
    {"JSON list", R"([{"data":{"id":41}}])", "application/json"},
    {"empty", "", "application/json"},
    {"number", "42", "application/json"},
};
