/*
 * Holds the service's state, from terminals and sessions to shifts, orders and cash records, and
 * keeps it on disk as JSON: a whole copy in one file and a log that takes one line for each change
 * saved. StateStore::open reads the copy, plays the log over it and folds both into a new copy.
 * StateStore::save compares the state with what it remembers as written and appends the
 * difference, or folds when the log has grown long. open must come first, since it sets that
 * memory. Malformed input throws, so a damaged file stops the loading.
 */
#include "local_service/service_state.h"

#include "core/bounded_json.h"
#include "local_service/service_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace local_service {

namespace {

// Goes into each copy, and fromJson refuses any other number. Keys added later did not raise it:
// the later helpers give them a default when a file lacks them.
constexpr int stateVersion = 1;

// An unset value is written as null and not left out, because optionalTextField takes a missing
// key as malformed.
Json optionalText(const std::optional<QString> &value) { return value ? Json(text(*value)) : Json(nullptr); }

[[noreturn]] void malformed(const std::string &what) {
    throw std::runtime_error("the state file is malformed: " + what);
}

// Only a missing key is refused. A key that holds null passes, and the optional readers rely on
// that to tell unset from missing.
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

// A number written with a fraction, even 3.0, is refused, so ids and counters are never rounded on
// the way in.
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
    // Only absence is forgiven: a key that is there but holds no list is still malformed. The
    // static keeps the returned reference valid after the return.
    static const Json none = Json::array();
    return json.contains(key) ? listField(json, key) : none;
}

// A map that files written before it was kept do not have.
Json laterObject(const Json &json, const char *key) {
    if (!json.contains(key)) return Json::object();
    if (!json.at(key).is_object()) malformed(std::string("\"") + key + "\" is not an object");
    return json.at(key);
}

// A step's key with its step; a bare text is a key kept before steps were kept with their keys.
std::vector<StepKey> laterStepKeys(const Json &json) {
    std::vector<StepKey> keys;
    for (const Json &kept : laterList(json, "step_keys")) {
        if (kept.is_string())
            keys.push_back({QString::fromStdString(kept.get<std::string>()), QString()});
        else if (kept.is_object())
            keys.push_back({textField(kept, "client_uuid"), textField(kept, "action")});
        else
            malformed("\"step_keys\" holds something but a step's key");
    }
    return keys;
}

Json stepKeyList(const std::vector<StepKey> &keys) {
    Json list = Json::array();
    for (const StepKey &key : keys)
        list.push_back({{"client_uuid", text(key.clientUuid)}, {"action", text(key.action)}});
    return list;
}

std::int64_t laterCounter(const Json &json, const char *key) {
    // Without a kept counter, numbering starts at 1.
    return json.contains(key) ? integerField(json, key) : 1;
}

// Serves the copy and the log alike. StateStore::save also compares its result with the last one
// written to find changed records, so a member left out here would be neither kept nor noticed
// when it changes.
Json keptJson(const KeptRecord &r) {
    return {{"id", r.id},
            {"terminal_id", r.terminalId},
            {"shift_id", optionalInteger(r.shiftId)},
            {"client_uuid", optionalText(r.clientUuid)},
            {"data", r.data}};
}

// The values go in by position, so their order must follow the members of KeptRecord, and the keys
// must be those keptJson writes.
KeptRecord keptFrom(const Json &r) {
    return {integerField(r, "id"), integerField(r, "terminal_id"), optionalIntegerField(r, "shift_id"),
            optionalTextField(r, "client_uuid"), field(r, "data")};
}

} // namespace

namespace {
// The state but its three long lists (orders, cash movements, expenses), in the file's keys.
Json shortPart(const ServiceState &state) {
    // StateStore::save compares these keys one by one and logs a changed one with its whole value,
    // so one new session writes all the sessions again. The long lists are left out for that
    // reason and are logged record by record.
    Json out = Json::object();
    out["version"] = stateVersion;
    out["next_terminal_id"] = state.nextTerminalId;
    out["next_shift_id"] = state.nextShiftId;
    out["next_order_id"] = state.nextOrderId;
    out["next_cash_movement_id"] = state.nextCashMovementId;
    out["next_expense_id"] = state.nextExpenseId;
    Json &terminalList = out["terminals"] = Json::array();
    for (const TerminalRecord &t : state.terminals)
        terminalList.push_back({{"id", t.id},
                                {"name", text(t.name)},
                                {"serial", text(t.serial)},
                                {"serial_source", text(t.serialSource)},
                                {"label", text(t.label)},
                                {"token_sha256", text(t.tokenHash)}});
    Json &waitingList = out["waiting"] = Json::array();
    for (const WaitingRegistration &w : state.waiting)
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
    for (const SessionRecord &s : state.sessions)
        sessionList.push_back(
            {{"token_sha256", text(s.tokenHash)}, {"user_id", s.userId}, {"terminal_id", s.terminalId}});
    Json &shiftList = out["shifts"] = Json::array();
    for (const ShiftRecord &s : state.shifts)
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
    out["next_plate_id"] = state.nextPlateId;
    Json &plateList = out["plates"] = Json::array();
    for (const PlateRecord &p : state.plates)
        plateList.push_back({{"id", p.id}, {"terminal_id", optionalInteger(p.terminalId)}, {"data", p.data}});
    out["rider_counts"] = Json(state.riderCounts);
    Json &supplierList = out["supplier_payments"] = Json::array();
    for (const KeptRecord &payment : state.supplierPayments)
        supplierList.push_back(keptJson(payment));
    return out;
}

Json orderJson(const OrderRecord &o) {
    // The copy and the log share this shape, so a logged order can take the place of the earlier
    // one whole. A key added here also needs reading in fromJson, through a later helper if files
    // without it are still to load.
    return {{"id", o.id},
            {"terminal_id", o.terminalId},
            {"shift_id", optionalInteger(o.shiftId)},
            {"client_uuid", optionalText(o.clientUuid)},
            {"paid_client_uuid", optionalText(o.paidClientUuid)},
            {"data", o.data},
            {"step_keys", stepKeyList(o.stepKeys)},
            {"kitchen_told", o.kitchenTold},
            {"paid_terminal_id", optionalInteger(o.paidTerminalId)}};
}
} // namespace

Json ServiceState::toJson() const {
    Json out = shortPart(*this);
    Json &orderList = out["orders"] = Json::array();
    for (const OrderRecord &o : orders)
        orderList.push_back(orderJson(o));
    Json &movementList = out["cash_movements"] = Json::array();
    for (const KeptRecord &m : cashMovements)
        movementList.push_back(keptJson(m));
    Json &expenseList = out["expenses"] = Json::array();
    for (const KeptRecord &e : expenses)
        expenseList.push_back(keptJson(e));
    return out;
}

ServiceState ServiceState::fromJson(const Json &json) {
    // Checked before anything else, so that a file of another version is refused for that and not
    // for the first field that differs.
    if (integerField(json, "version") != stateVersion) malformed("unknown version");
    ServiceState state;
    // The keys from here through the shifts must be present. The counters and lists read after
    // them may be absent.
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
            // fromString gives an invalid time and no error for text it cannot read, hence the
            // check that follows. The format is the one shortPart writes, milliseconds included.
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
        // null means the cash was not counted, which is not the same as a count of 0.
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
                                optionalTextField(o, "paid_client_uuid"), field(o, "data"), laterStepKeys(o),
                                laterObject(o, "kitchen_told"), optionalIntegerField(o, "paid_terminal_id")});
    for (const Json &m : laterList(json, "cash_movements"))
        state.cashMovements.push_back(keptFrom(m));
    for (const Json &e : laterList(json, "expenses"))
        state.expenses.push_back(keptFrom(e));
    state.nextPlateId = laterCounter(json, "next_plate_id");
    for (const Json &p : laterList(json, "plates"))
        state.plates.push_back(
            {integerField(p, "id"), optionalIntegerField(p, "terminal_id"), field(p, "data")});
    for (const Json &count : laterList(json, "rider_counts")) {
        if (!count.is_object()) malformed("a rider's count is not an object");
        state.riderCounts.push_back(count);
    }
    for (const Json &payment : laterList(json, "supplier_payments"))
        state.supplierPayments.push_back(keptFrom(payment));
    return state;
}

ServiceState ServiceState::load(const QString &path) {
    // Reads the whole copy alone, while changes still in a log are applied by StateStore::open. A
    // missing file gives a fresh state, but one that is there and cannot be read throws, so that
    // it is not taken for a first start.
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the state file cannot be read");
    const Json json = bounded_json::parse(file.readAll());
    if (json.is_discarded()) malformed("not JSON");
    return fromJson(json);
}

bool ServiceState::save(const QString &path, QString *error) const {
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure before
    // that leaves the earlier file as it was.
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

namespace {
// A record of a long list as the log carries it, with its id.
void upsert(Json &list, std::map<std::int64_t, std::size_t> &at, const Json &record) {
    // A known id is replaced where it stands and a new one goes to the end. Nothing is removed,
    // which keeps the kept positions true. With ids 4 and 9 at positions 0 and 1, a record 4
    // overwrites position 0 and a record 12 lands at 2.
    const std::int64_t id = integerField(record, "id");
    if (const auto found = at.find(id); found != at.end()) {
        list[found->second] = record;
        return;
    }
    at.emplace(id, list.size());
    list.push_back(record);
}

// Must name the same lists that shortPart leaves out: these are merged by id, while the other keys
// are replaced whole through "set".
constexpr const char *longLists[] = {"orders", "cash_movements", "expenses"};
// The log is folded once it has grown past the whole copy, and never for less than this.
constexpr qint64 smallestFold = qint64(1) << 20;
} // namespace

StateStore::StateStore(QString path) : m_path(std::move(path)), m_log(logPath()) {}

ServiceState StateStore::open() {
    Json whole;
    {
        QFile file(m_path);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the state file cannot be read");
            whole = bounded_json::parse(file.readAll());
            if (whole.is_discarded()) malformed("not JSON");
        }
    }
    QFile log(logPath());
    if (log.exists()) {
        if (!log.open(QIODevice::ReadOnly)) throw std::runtime_error("the state log cannot be read");
        // A log without a copy is played over an empty state, which already has the keys fromJson
        // requires.
        if (!whole.is_object()) whole = ServiceState().toJson();
        // For each long list, the position of its records by id, so that replaying a record does
        // not search the list.
        std::map<std::string, std::map<std::int64_t, std::size_t>> index;
        for (const char *key : longLists) {
            if (!whole.contains(key) || !whole[key].is_array()) whole[key] = Json::array();
            auto &at = index[key];
            for (std::size_t i = 0; i < whole[key].size(); ++i)
                at.emplace(integerField(whole[key][i], "id"), i);
        }
        while (!log.atEnd()) {
            const QByteArray line = log.readLine();
            // A line without its end was being written when the program stopped: nothing of it counts.
            if (!line.endsWith('\n')) break;
            // Unlike a last line that was cut off, a finished line that does not parse stops the
            // loading, since skipping it would silently lose a change.
            const Json change = bounded_json::parse(line);
            if (change.is_discarded() || !change.is_object()) malformed("a line of the log is not JSON");
            // Each value replaces the earlier one whole, so the last line that sets a key decides
            // it, and playing a line again ends at the same value.
            if (const auto set = change.find("set"); set != change.end() && set->is_object())
                for (const auto &[key, value] : set->items())
                    whole[key] = value;
            for (const char *key : longLists)
                if (const auto records = change.find(key); records != change.end() && records->is_array())
                    for (const Json &record : *records)
                        upsert(whole[key], index[key], record);
        }
    }
    ServiceState state = whole.is_null() ? ServiceState() : ServiceState::fromJson(whole);
    QString error;
    // Folding at every start lets the log begin empty, with its size measured against a fresh
    // copy.
    if (!fold(state, &error)) {
        // The copy and the log still hold this state together; the next saves go on appending.
        qWarning("The local service could not fold its state log: %s", qPrintable(error));
        // fold remembers the state only when it succeeds. Without this call the next save would
        // have nothing to compare with and would log the whole state again.
        remember(state);
    }
    return state;
}

bool StateStore::fold(const ServiceState &state, QString *error) {
    m_log.close();
    // The log may be emptied only once the copy holds all that it did, so a failed copy returns
    // here with the log closed but its lines intact.
    if (!state.save(m_path, error)) return false;
    m_copyBytes = QFileInfo(m_path).size();
    // The whole copy is in place: the log it holds goes. Were the program to stop before this,
    // the same lines played over the new copy would end where it is.
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = m_log.errorString();
        return false;
    }
    m_log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    remember(state);
    return true;
}

void StateStore::remember(const ServiceState &state) {
    // The base for the next comparison. Cash movements and expenses are kept as JSON by id, but of
    // the orders only their number, so a changed order cannot be found by comparing.
    m_shortWritten = shortPart(state);
    m_movementsWritten.clear();
    for (const KeptRecord &m : state.cashMovements)
        m_movementsWritten[m.id] = keptJson(m);
    m_expensesWritten.clear();
    for (const KeptRecord &e : state.expenses)
        m_expensesWritten[e.id] = keptJson(e);
    m_ordersWritten = state.orders.size();
}

bool StateStore::save(const ServiceState &state, const std::set<std::int64_t> &touchedOrders,
                      QString *error) {
    // touchedOrders must name each order changed since the last save. New orders are found without
    // it, and so are changes in the other parts of the state.
    Json change = Json::object();
    const Json shortNow = shortPart(state);
    for (const auto &[key, value] : shortNow.items())
        if (!m_shortWritten.contains(key) || m_shortWritten[key] != value) change["set"][key] = value;

    Json orders = Json::array();
    // With 120 orders written, 121 now and order 7 touched, the line carries order 7 and the last
    // one. New orders are told by position, so they must be added at the end.
    for (std::size_t i = 0; i < state.orders.size(); ++i)
        if (i >= m_ordersWritten || touchedOrders.contains(state.orders[i].id))
            orders.push_back(orderJson(state.orders[i]));
    if (!orders.empty()) change["orders"] = std::move(orders);
    const auto changedKept = [&change](const char *key, const std::vector<KeptRecord> &records,
                                       std::map<std::int64_t, Json> &written) {
        Json list = Json::array();
        for (const KeptRecord &record : records) {
            Json now = keptJson(record);
            // A record not written before gets a null here, which differs from its JSON, so it
            // counts as changed.
            Json &before = written[record.id];
            if (before == now) continue;
            list.push_back(now);
            before = std::move(now);
        }
        if (!list.empty()) change[key] = std::move(list);
    };
    changedKept("cash_movements", state.cashMovements, m_movementsWritten);
    changedKept("expenses", state.expenses, m_expensesWritten);
    // Nothing is written when nothing changed, so repeated saves do not make the log grow.
    if (change.empty()) return true;

    m_shortWritten = shortNow;
    m_ordersWritten = state.orders.size();
    // The state already holds this change, so a fold needs no line for it. With a copy of 3 MiB
    // the log is folded once it is past 3 MiB, and with one of 200 KiB it waits until it is past 1
    // MiB.
    if (m_log.size() > std::max(m_copyBytes, smallestFold)) return fold(state, error);
    // The log is closed here when the last fold could not write its copy. Append then keeps the
    // lines that the copy does not hold yet.
    if (!m_log.isOpen() && !m_log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error) *error = m_log.errorString();
        return false;
    }
    // dump without an indent gives one line and escapes line breaks inside texts, so the newline
    // added here is the only one. open reads line by line and takes that newline as the sign that
    // the line was finished.
    const QByteArray line = QByteArray::fromStdString(change.dump()) + '\n';
    // flush hands the buffered bytes to the system, so that a failed write is reported by this
    // save and not by a later one.
    if (m_log.write(line) != line.size() || !m_log.flush()) {
        if (error) *error = m_log.errorString();
        return false;
    }
    return true;
}

QString newSecret() {
    // Eight words of 32 bits give 256 random bits, written as 64 hex characters. system() draws on
    // the operating system's generator, whose output is meant to be unpredictable.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex());
}

QByteArray digestOf(const QString &secret) {
    // Hashes the text itself, not the bytes its hex digits spell, and gives 64 hex characters. The
    // same secret gives the same digest, so a secret can be matched against a kept digest without
    // being kept itself.
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace local_service
