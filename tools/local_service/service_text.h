#pragma once

// Small readers and writers the local service's handlers share: JSON fields of a call, times in
// the wire's form, and the shape of a refusal.

#include "local_service/demo_data.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace local_service {

inline std::string text(const QString &value) { return value.toStdString(); }
inline std::string text(const QByteArray &value) { return value.toStdString(); }

inline std::optional<QString> textIn(const Json &body, const char *key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

inline std::optional<double> numberIn(const Json &body, const char *key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// Parses an ISO-8601 date and time with its offset or "Z"; gives it in UTC, or an invalid value.
inline QDateTime utcFrom(const QString &text) {
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toUTC() : QDateTime();
}

inline QString isoText(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// A 422 answer in the shape the till reads field errors from: one list of sentences per field.
class Refusal {
public:
    void add(const char *field, const char *message) {
        if (m_message.empty()) m_message = message;
        m_errors[field] = Json::array({message});
    }
    bool any() const { return !m_message.empty(); }
    Json body() const { return Json{{"message", m_message}, {"errors", m_errors}}; }

private:
    std::string m_message;
    Json m_errors = Json::object();
};

} // namespace local_service
