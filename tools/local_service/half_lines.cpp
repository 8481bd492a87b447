/*
 * Turns the "halves" of a line or pick into indented text rows, skipping entries that are not
 * objects, so callers can loop over the result without first asking whether the item is halved.
 */
#include "local_service/half_lines.h"

namespace local_service {

namespace {

QString nameOf(const Json &object) {
    const Json name = object.value("name", Json());
    return name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString();
}

} // namespace

QStringList halfLines(const Json &of, const QString &indent) {
    QStringList out;
    const auto halves = of.find("halves");
    if (halves == of.end() || !halves->is_array()) return out;
    for (const Json &half : *halves) {
        if (!half.is_object()) continue;
        out.append(indent + QStringLiteral("1/2 ") + nameOf(half));
        const auto modifiers = half.find("modifiers");
        if (modifiers == half.end() || !modifiers->is_array()) continue;
        // With an indent of three spaces, an option's plus sign follows six.
        for (const Json &modifier : *modifiers)
            if (modifier.is_object()) out.append(indent + QStringLiteral("   + ") + nameOf(modifier));
    }
    return out;
}

} // namespace local_service
