#pragma once

// The one failure model of service calls. Callers decide from the kind whether a write may be kept
// on the till and sent later, whether the till must be paired again, or whether a manager or
// another day is needed; the message is a whole sentence for the cashier.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

// The order is part of the contract: a caller switches on the position.
enum class ApiFailureKind {
    offline,
    unauthenticated,
    unpaired,
    notAllowed,
    businessDayClosed,
    periodClosed,
    orderChanged,
    refused,
    server,
};

// The kind's name for log lines ("offline", "notAllowed", ...).
const char *apiFailureKindName(ApiFailureKind kind);

using FieldErrors = QMap<QString, QString>;

class ApiFailure : public std::exception {
public:
    ApiFailure(ApiFailureKind kind, QString message, FieldErrors fieldErrors = {},
               std::optional<nlohmann::ordered_json> body = std::nullopt,
               std::optional<int> status = std::nullopt);

    const char *what() const noexcept override { return m_what.constData(); }

    // True when the caller may fall back to the till's own data (keep the write for later, sign in
    // offline, show cached figures): no answer came, the service failed, or the session was refused.
    bool mayFallBackOffline() const;
    // The body's "code" when the body exists and that value is text.
    std::optional<QString> code() const;

    const ApiFailureKind kind;
    const QString message;
    // One message per offending request field; empty unless the answer carried "errors".
    const FieldErrors fieldErrors;
    // The decoded answer of a failed exchange; none for transport errors and for failures that
    // other code builds.
    const std::optional<nlohmann::ordered_json> body;
    // The HTTP status of a failed exchange, so a caller can tell a refusal of what it sent (4xx)
    // from a service in trouble (5xx); none when no answer came or it could not be read.
    const std::optional<int> status;

private:
    QByteArray m_what;
};
