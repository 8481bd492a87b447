/*
 * Builds the failure that service calls throw and answers questions about it from its kind and its
 * decoded body.
 */
#include "core/api_failure.h"

const char *apiFailureKindName(ApiFailureKind kind) {
    switch (kind) {
    case ApiFailureKind::offline:
        return "offline";
    case ApiFailureKind::unauthenticated:
        return "unauthenticated";
    case ApiFailureKind::unpaired:
        return "unpaired";
    case ApiFailureKind::notAllowed:
        return "notAllowed";
    case ApiFailureKind::businessDayClosed:
        return "businessDayClosed";
    case ApiFailureKind::periodClosed:
        return "periodClosed";
    case ApiFailureKind::orderChanged:
        return "orderChanged";
    case ApiFailureKind::refused:
        return "refused";
    case ApiFailureKind::server:
        return "server";
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn about
    // a kind that has no name.
    return "unknown";
}

// The text for what() is taken from this->message because the parameter has been moved from by
// then. It works since m_what is declared after message and so is initialised later.
ApiFailure::ApiFailure(ApiFailureKind kind, QString message, FieldErrors fieldErrors,
                       std::optional<nlohmann::ordered_json> body, std::optional<int> status)
    : kind(kind), message(std::move(message)), fieldErrors(std::move(fieldErrors)), body(std::move(body)),
      status(status), m_what(this->message.toUtf8()) {}

bool ApiFailure::mayFallBackOffline() const {
    return kind == ApiFailureKind::offline || kind == ApiFailureKind::server ||
           kind == ApiFailureKind::unauthenticated;
}

std::optional<QString> ApiFailure::code() const {
    if (!body || !body->is_object()) return std::nullopt;
    // An object is certain here, so a missing key shows as end().
    const auto found = body->find("code");
    if (found == body->end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}
