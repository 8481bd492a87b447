// What the till's support screens ask of the service: the version check with the operator's update
// offer and the installer it serves, the till reset by a manager's PIN, and the diagnostics report.

#include "local_service/local_service.h"
#include "local_service/service_text.h"

#include <QCryptographicHash>
#include <QTcpSocket>

namespace local_service {

namespace {
// The installer the operator's offer serves: the same bytes for a build every time, so its digest
// can be published with the offer.
QByteArray installerBytes(std::int64_t build) {
    // The build number in the first line gives each build its own digest. Nothing that varies
    // between calls may go in here: appVersion() hashes one copy and serveDownload() sends
    // another, made separately.
    QByteArray bytes = "TAVRILO-DEMO-PACKAGE build " + QByteArray::number(build) + "\n";
    // Whole lines are added until the size reaches 65536 bytes, so the result may run over by less
    // than one line.
    while (bytes.size() < 64 * 1024)
        bytes += "This file stands in for an installer of the till; it installs nothing.\n";
    return bytes;
}

// Build 12 gives tavrilo-12.deb. The address in appVersion() and the check in serveDownload() both
// use this name and must stay in step.
QString fileOf(std::int64_t build) { return QStringLiteral("tavrilo-%1.deb").arg(build); }

} // namespace

// While the offer is off, its other fields stay hidden but are kept, so switching it on again
// brings back the earlier version, build and notes.
Json LocalService::updateOfferJson() const {
    if (!m_update.offered) return Json{{"offered", false}};
    return Json{{"offered", true},
                {"version", text(m_update.version)},
                {"build", m_update.build},
                {"mandatory", m_update.mandatory},
                {"notes", text(m_update.notes)}};
}

// Reads or changes the offer. A POST may carry just some of the switches; those left out keep
// their value, and the answer shows the whole offer as it then stands.
LocalService::Answer LocalService::updateOperatorCall(const Call &call) {
    if (call.method == "GET") return {200, updateOfferJson()};
    if (call.method != "POST") return {405, {{"message", "This path does not take that method."}}};
    if (call.body.is_null()) return {422, {{"message", "The request body must be a JSON object."}}};
    // Changes go to a copy, so one bad switch refuses them all: a build of 12 sent with an unknown
    // key gives 422 and leaves the old build in place.
    UpdateOffer next = m_update;
    Refusal refusal;
    for (const auto &[key, value] : call.body.items()) {
        if (key == "offered" || key == "mandatory") {
            if (!value.is_boolean()) {
                refusal.add(key.c_str(), "A switch is true or false.");
                continue;
            }
            (key == "offered" ? next.offered : next.mandatory) = value.get<bool>();
        } else if (key == "build") {
            // Takes 1 to 999999. A number written with a fraction, such as 12.0, is not an integer
            // to the JSON library and is refused.
            if (value.is_number_integer() && value.get<std::int64_t>() > 0 &&
                value.get<std::int64_t>() < 1000000)
                next.build = value.get<std::int64_t>();
            else
                refusal.add("build", "The build is a whole number above 0.");
        } else if (key == "version" || key == "notes") {
            if (!value.is_string() || value.get<std::string>().size() > 500) {
                refusal.add(key.c_str(), "This is a text of at most 500 characters.");
                continue;
            }
            (key == "version" ? next.version : next.notes) = QString::fromStdString(value.get<std::string>());
        } else {
            // An unknown key is refused rather than skipped, so a misspelt switch can't pass for a
            // change that was made.
            refusal.add(key.c_str(), "There is no such switch.");
        }
    }
    if (refusal.any()) return {422, refusal.body()};
    // The only place the offer changes, reached once every key has passed.
    m_update = next;
    return {200, updateOfferJson()};
}

LocalService::Answer LocalService::appVersion(Context &context) {
    const QUrlQuery &query = context.call.query;
    bool known = false;
    // A missing build reads as empty text, which fails to convert just as a malformed one does, so
    // both are refused below.
    const std::int64_t build = query.queryItemValue(QStringLiteral("build")).toLongLong(&known);
    const QString platform = query.queryItemValue(QStringLiteral("platform"));
    if (!known || platform.isEmpty()) {
        Refusal refusal;
        if (!known) refusal.add("build", "The build of the asking app is missing.");
        if (platform.isEmpty()) refusal.add("platform", "The platform of the asking app is missing.");
        return {422, refusal.body()};
    }
    // Only the till's own platform has builds here; any other is told nothing.
    if (platform != QLatin1String("linux") || !m_update.offered) return {200, {{"data", Json::object()}}};
    const QByteArray bytes = installerBytes(m_update.build);
    // Strictly newer: with build 12 on offer, a till on 11 is told to update and one on 12 or 13
    // is not. The mandatory flag depends on this too, so a till that already has the build is
    // never forced to fetch it.
    const bool newer = m_update.build > build;
    return {200,
            {{"data",
              {{"version", text(m_update.version)},
               {"build", m_update.build},
               {"url", text(QStringLiteral("http://127.0.0.1:%1%2%3")
                                .arg(m_port)
                                .arg(downloadsRoot, fileOf(m_update.build)))},
               {"update_available", newer},
               {"mandatory", newer && m_update.mandatory},
               {"notes", text(m_update.notes)},
               {"released_at", text(isoText(now()))},
               {"sha256", text(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}}}}};
}

// Serves just the file of the current offer, compared by exact name; the name is never used as a
// path. Once the operator changes the build or ends the offer, earlier addresses stop working.
// False means nothing was written, so the caller can still send its own answer.
bool LocalService::serveDownload(const QString &name, QTcpSocket *socket) {
    if (!m_update.offered || name != fileOf(m_update.build)) return false;
    const QByteArray bytes = installerBytes(m_update.build);
    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    // The length must be that of the very bytes sent, and the empty line after it ends the
    // headers. Closing the socket is left to the caller.
    out += "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n";
    socket->write(out + bytes);
    return true;
}

// The PIN alone identifies the approver: it is tried against each eligible staff member until one
// fits. A PIN that fits nobody changes nothing.
LocalService::Answer LocalService::resetTerminal(Context &context) {
    const QString pin = textIn(context.call.body, "pin").value_or(QString()).trimmed();
    Refusal refusal;
    if (pin.isEmpty()) {
        refusal.add("pin", "Type the manager's or owner's PIN.");
        return {422, refusal.body()};
    }
    for (const StaffMember &staff : m_data.staff) {
        const bool owner = staff.role == QLatin1String("company_owner");
        const bool manager =
            staff.role == QLatin1String("branch_manager") && staff.branchId == m_data.branchId;
        // The role is tested first, so the deliberately slow Argon2id check runs only for owners
        // and for managers of this branch.
        if (!(owner || manager) || !verifyArgon2id(staff.pinHash, pin)) continue;
        // The old terminal is switched off: its token and sessions no longer open anything.
        const std::int64_t terminalId = context.terminal->id;
        // Works from the copied id, because the record behind context.terminal is among those
        // erased next.
        std::erase_if(m_state.sessions, [&](const SessionRecord &s) { return s.terminalId == terminalId; });
        std::erase_if(m_state.terminals, [&](const TerminalRecord &t) { return t.id == terminalId; });
        // The terminal's record is gone by now, so the pointer is cleared before anything later in
        // the call can follow it.
        context.terminal = nullptr;
        // Written before the answer, so a restart doesn't bring the switched-off till back from
        // the state file.
        persist();
        return {200,
                {{"message", "This till has been switched off."},
                 {"approver", {{"id", staff.id}, {"name", text(staff.name)}}}}};
    }
    refusal.add("pin",
                "That PIN was not accepted. Only the owner or a manager of this branch can reset a till.");
    return {422, refusal.body()};
}

LocalService::Answer LocalService::receiveDiagnostics(Context &context) {
    const Json &body = context.call.body;
    Refusal refusal;
    // On a body that is not an object, find() gives end(), so an absent body is refused for its
    // missing snapshot instead of raising an error.
    const auto snapshot = body.find("snapshot");
    if (snapshot == body.end() || !snapshot->is_object())
        refusal.add("snapshot", "The report has no snapshot of the till.");
    const auto note = body.find("note");
    if (note != body.end() && (!note->is_string() || note->get<std::string>().size() > 2000))
        refusal.add("note", "The note is a text of at most 500 characters.");
    if (refusal.any()) return {422, refusal.body()};
    // Only accepted reports are counted, so a refused one uses up no number. The snapshot itself
    // is checked but not kept.
    ++m_reportsReceived;
    return {200,
            {{"message", text(QStringLiteral("Sent to Tavrilo support as report %1. We will get back to you.")
                                  .arg(m_reportsReceived))}}};
}

} // namespace local_service
