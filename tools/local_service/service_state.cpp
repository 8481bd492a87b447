#include "local_service/service_state.h"

#include "core/bounded_json.h"
#include "local_service/service_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <array>
#include <stdexcept>

namespace local_service {

namespace {

constexpr int stateVersion = 1;

Json optionalText(const std::optional<QString> &value) { return value ? Json(text(*value)) : Json(nullptr); }

[[noreturn]] void malformed(const std::string &what) {
    throw std::runtime_error("the state file is malformed: " + what);
}

const Json &field(const Json &object, const char *key) {
    if (!object.is_object() || !object.contains(key)) malformed(std::string("missing \"") + key + "\"");
    return object.at(key);
}

QString textField(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (!value.is_string()) malformed(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> optionalTextField(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (value.is_null()) return std::nullopt;
    return textField(object, key);
}

std::int64_t integerField(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (!value.is_number_integer()) malformed(std::string("\"") + key + "\" is not an integer");
    return value.get<std::int64_t>();
}

double numberField(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (!value.is_number()) malformed(std::string("\"") + key + "\" is not a number");
    return value.get<double>();
}

bool flagField(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (!value.is_boolean()) malformed(std::string("\"") + key + "\" is not true or false");
    return value.get<bool>();
}

const Json &listField(const Json &object, const char *key) {
    const Json &value = field(object, key);
    if (!value.is_array()) malformed(std::string("\"") + key + "\" is not a list");
    return value;
}

Json optionalInteger(const std::optional<std::int64_t> &value) {
    return value ? Json(*value) : Json(nullptr);
}

std::optional<std::int64_t> optionalIntegerField(const Json &object, const char *key) {
    if (field(object, key).is_null()) return std::nullopt;
    return integerField(object, key);
}

// Lists and counters that files written before the service took orders do not have.
const Json &laterList(const Json &json, const char *key) {
    static const Json none = Json::array();
    return json.contains(key) ? listField(json, key) : none;
}

std::int64_t laterCounter(const Json &json, const char *key) {
    return json.contains(key) ? integerField(json, key) : 1;
}

Json keptJson(const KeptRecord &r) {
    return {{"id", r.id},
            {"terminal_id", r.terminalId},
            {"shift_id", optionalInteger(r.shiftId)},
            {"client_uuid", optionalText(r.clientUuid)},
            {"data", r.data}};
}

KeptRecord keptFrom(const Json &r) {
    return {integerField(r, "id"), integerField(r, "terminal_id"), optionalIntegerField(r, "shift_id"),
            optionalTextField(r, "client_uuid"), field(r, "data")};
}

} // namespace

Json ServiceState::toJson() const {
    Json out = Json::object();
    out["version"] = stateVersion;
    out["next_terminal_id"] = nextTerminalId;
    out["next_shift_id"] = nextShiftId;
    out["next_order_id"] = nextOrderId;
    out["next_cash_movement_id"] = nextCashMovementId;
    out["next_expense_id"] = nextExpenseId;
    Json &terminalList = out["terminals"] = Json::array();
    for (const TerminalRecord &t : terminals)
        terminalList.push_back({{"id", t.id},
                                {"name", text(t.name)},
                                {"serial", text(t.serial)},
                                {"serial_source", text(t.serialSource)},
                                {"label", text(t.label)},
                                {"token_sha256", text(t.tokenHash)}});
    Json &waitingList = out["waiting"] = Json::array();
    for (const WaitingRegistration &w : waiting)
        waitingList.push_back(
            {{"claim_secret_sha256", text(w.secretHash)},
             {"serial", text(w.serial)},
             {"serial_source", text(w.serialSource)},
             {"label", text(w.label)},
             {"name", text(w.name)},
             {"approve_at",
              w.approveAt ? Json(text(w.approveAt->toString(Qt::ISODateWithMs))) : Json(nullptr)},
             {"approved", w.approved}});
    Json &sessionList = out["sessions"] = Json::array();
    for (const SessionRecord &s : sessions)
        sessionList.push_back(
            {{"token_sha256", text(s.tokenHash)}, {"user_id", s.userId}, {"terminal_id", s.terminalId}});
    Json &shiftList = out["shifts"] = Json::array();
    for (const ShiftRecord &s : shifts)
        shiftList.push_back({{"id", s.id},
                             {"terminal_id", s.terminalId},
                             {"client_uuid", text(s.clientUuid)},
                             {"opening_float", s.openingFloat},
                             {"opened_at", text(s.openedAt)},
                             {"opened_by", optionalText(s.openedBy)},
                             {"open", s.open},
                             {"counted_cash", s.countedCash ? Json(*s.countedCash) : Json(nullptr)},
                             {"closed_at", optionalText(s.closedAt)},
                             {"totals", s.totals}});
    Json &orderList = out["orders"] = Json::array();
    for (const OrderRecord &o : orders)
        orderList.push_back({{"id", o.id},
                             {"terminal_id", o.terminalId},
                             {"shift_id", optionalInteger(o.shiftId)},
                             {"client_uuid", optionalText(o.clientUuid)},
                             {"paid_client_uuid", optionalText(o.paidClientUuid)},
                             {"data", o.data}});
    Json &movementList = out["cash_movements"] = Json::array();
    for (const KeptRecord &m : cashMovements)
        movementList.push_back(keptJson(m));
    Json &expenseList = out["expenses"] = Json::array();
    for (const KeptRecord &e : expenses)
        expenseList.push_back(keptJson(e));
    out["next_plate_id"] = nextPlateId;
    Json &plateList = out["plates"] = Json::array();
    for (const PlateRecord &p : plates)
        plateList.push_back({{"id", p.id}, {"terminal_id", optionalInteger(p.terminalId)}, {"data", p.data}});
    return out;
}

ServiceState ServiceState::fromJson(const Json &json) {
    if (integerField(json, "version") != stateVersion) malformed("unknown version");
    ServiceState state;
    state.nextTerminalId = integerField(json, "next_terminal_id");
    state.nextShiftId = integerField(json, "next_shift_id");
    for (const Json &t : listField(json, "terminals"))
        state.terminals.push_back({integerField(t, "id"), textField(t, "name"), textField(t, "serial"),
                                   textField(t, "serial_source"), textField(t, "label"),
                                   textField(t, "token_sha256").toLatin1()});
    for (const Json &w : listField(json, "waiting")) {
        WaitingRegistration registration{textField(w, "claim_secret_sha256").toLatin1(),
                                         textField(w, "serial"),
                                         textField(w, "serial_source"),
                                         textField(w, "label"),
                                         textField(w, "name"),
                                         std::nullopt,
                                         flagField(w, "approved")};
        if (const auto at = optionalTextField(w, "approve_at")) {
            registration.approveAt = QDateTime::fromString(*at, Qt::ISODateWithMs);
            if (!registration.approveAt->isValid()) malformed("\"approve_at\" is not a time");
        }
        state.waiting.push_back(std::move(registration));
    }
    for (const Json &s : listField(json, "sessions"))
        state.sessions.push_back({textField(s, "token_sha256").toLatin1(), integerField(s, "user_id"),
                                  integerField(s, "terminal_id")});
    for (const Json &s : listField(json, "shifts")) {
        ShiftRecord shift;
        shift.id = integerField(s, "id");
        shift.terminalId = integerField(s, "terminal_id");
        shift.clientUuid = textField(s, "client_uuid");
        shift.openingFloat = numberField(s, "opening_float");
        shift.openedAt = textField(s, "opened_at");
        shift.openedBy = optionalTextField(s, "opened_by");
        shift.open = flagField(s, "open");
        if (!field(s, "counted_cash").is_null()) shift.countedCash = numberField(s, "counted_cash");
        shift.closedAt = optionalTextField(s, "closed_at");
        shift.totals = field(s, "totals");
        state.shifts.push_back(std::move(shift));
    }
    state.nextOrderId = laterCounter(json, "next_order_id");
    state.nextCashMovementId = laterCounter(json, "next_cash_movement_id");
    state.nextExpenseId = laterCounter(json, "next_expense_id");
    for (const Json &o : laterList(json, "orders"))
        state.orders.push_back({integerField(o, "id"), integerField(o, "terminal_id"),
                                optionalIntegerField(o, "shift_id"), optionalTextField(o, "client_uuid"),
                                optionalTextField(o, "paid_client_uuid"), field(o, "data")});
    for (const Json &m : laterList(json, "cash_movements"))
        state.cashMovements.push_back(keptFrom(m));
    for (const Json &e : laterList(json, "expenses"))
        state.expenses.push_back(keptFrom(e));
    state.nextPlateId = laterCounter(json, "next_plate_id");
    for (const Json &p : laterList(json, "plates"))
        state.plates.push_back(
            {integerField(p, "id"), optionalIntegerField(p, "terminal_id"), field(p, "data")});
    return state;
}

ServiceState ServiceState::load(const QString &path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the state file cannot be read");
    const Json json = bounded_json::parse(file.readAll());
    if (json.is_discarded()) malformed("not JSON");
    return fromJson(json);
}

bool ServiceState::save(const QString &path, QString *error) const {
    QSaveFile file(path);
    const QByteArray bytes = QByteArray::fromStdString(toJson().dump(2)) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    // The first commit creates the file with the umask's permissions; later commits keep these.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString newSecret() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex());
}

QByteArray digestOf(const QString &secret) {
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace local_service
