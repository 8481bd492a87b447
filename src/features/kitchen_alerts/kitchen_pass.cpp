/*
 * Polls the service for ready plates, publishes them as one state and chimes for new ones.
 * configure() starts or stops a timer whose ticks run refresh(), which reads an answer in full
 * before it replaces the state. Three things decide what an answer may do: m_polls drops outdated
 * answers, m_collecting hides plates whose collection is being sent, and m_announced remembers
 * which have chimed. collect() takes a plate off first and sends afterwards, so the three must be
 * updated in step with each other.
 */
#include "features/kitchen_alerts/kitchen_pass.h"

#include "features/kitchen_alerts/strict_fields.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcPass, "tavrilo.kitchen.pass")

const QString passReason = u"pass"_s;
} // namespace

// A field of the wrong type throws out of here and through the list reading in refresh(), so one
// bad plate drops the whole answer.
Plate Plate::fromJson(const Json &json) {
    using namespace strict_fields;
    Plate plate;
    plate.id = whole(json, "id").value_or(0);
    plate.quantity = number(json, "quantity").value_or(0);
    plate.name = text(json, "name").value_or(QString());
    plate.orderNo = text(json, "order_no");
    plate.tableNumber = text(json, "table_number");
    plate.variantName = text(json, "variant_name");
    if (const std::optional<QString> ready = text(json, "ready_at")) plate.readyTime = parseIsoToUtc(*ready);
    return plate;
}

QString Plate::where() const {
    if (tableNumber && !tableNumber->isEmpty()) return u"Table "_s + *tableNumber;
    return orderNo.value_or(QString());
}

QString Plate::dish() const {
    // A whole quantity is shown without a decimal point: 2.0 gives "2" and 1.5 gives "1.5". The
    // 1e15 bound keeps the cast within what qint64 holds.
    const QString count = quantity == std::trunc(quantity) && std::abs(quantity) < 1e15
                              ? QString::number(qint64(quantity))
                              : QString::number(quantity, 'g', 15);
    QString out = count + u" × "_s + name;
    if (variantName && !variantName->isEmpty()) out += u" · "_s + *variantName;
    return out;
}

int Plate::minutesStanding(UtcTime now) const {
    if (!readyTime) return 0;
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - *readyTime).count();
    // The cast above drops the seconds, so 7 min 59 s counts as 7. A ready time ahead of this
    // till's clock gives 0, and clamping before the conversion keeps a very old time within int.
    return int(std::clamp<std::int64_t>(minutes, 0, 1440));
}

PassNotifier::PassNotifier(TavriloApi &api, OrderAlerts &alerts, StayAwake &stayAwake, QObject *parent)
    : QObject(parent), m_api(api), m_alerts(alerts), m_stayAwake(stayAwake) {}

// Cleans up as stop() does but publishes nothing, so no listener is called while the notifier is
// being destroyed.
PassNotifier::~PassNotifier() {
    delete m_pollTimer;
    m_stayAwake.release(passReason);
    for (const qint64 id : std::as_const(m_announced))
        m_alerts.cancelPlate(id);
}

// The state is replaced before the signal, so a directly connected slot that calls state() sees
// the new one.
void PassNotifier::publish(PassState next) {
    m_state = std::move(next);
    emit stateChanged();
}

QCoro::Task<> PassNotifier::configure(bool enabled, std::optional<qint64> branchId, bool mine) {
    if (branchId == m_branchId && enabled == m_enabled && mine == m_mine) co_return;
    m_branchId = branchId;
    m_enabled = enabled;
    m_mine = mine;
    if (!branchId || !enabled) {
        stop();
        co_return;
    }
    auto starting = start();
    co_await starting;
}

QCoro::Task<> PassNotifier::start() {
    if (running()) co_return;
    PassState next = m_state;
    next.polling = true;
    // The pass only reads whether alerts are allowed; it never asks.
    next.permission = m_alerts.status();
    publish(std::move(next));
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(pollEvery);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_pollTimer->start();
    m_stayAwake.acquire(passReason);
    // The first poll goes out at once; the timer's first tick is a full interval away.
    auto polling = refresh();
    co_await polling;
}

void PassNotifier::stop() {
    delete m_pollTimer;
    m_pollTimer = nullptr;
    m_stayAwake.release(passReason);
    for (const qint64 id : std::as_const(m_announced))
        m_alerts.cancelPlate(id);
    // A plate that is still ready after a restart chimes again, because its id is forgotten here.
    m_announced.clear();
    // An answer still on its way must not refill the list that is emptied below.
    m_polls.invalidate();
    PassState next = m_state;
    next.plates.clear();
    next.polling = false;
    publish(std::move(next));
}

QCoro::Task<> PassNotifier::refresh() {
    if (!m_branchId || !m_enabled) co_return;
    QPointer self(this);
    if (m_state.permission != m_alerts.status()) {
        PassState next = m_state;
        next.permission = m_alerts.status();
        publish(std::move(next));
    }
    ApiQuery query{{u"branch_id"_s, QString::number(*m_branchId)}};
    if (m_mine) query.append({u"mine"_s, u"1"_s});
    // Taken before the request is sent, so answers are ranked by when they were asked, not by when
    // they arrive.
    const LatestAnswer::Ticket ticket = m_polls.ask();
    Json answer;
    try {
        auto asking = m_api.get(u"kitchen/pass"_s, query);
        answer = co_await asking;
    } catch (const ApiFailure &) {
        // A failed poll leaves the plates as they were; the next tick asks again.
        co_return;
    }
    // The notifier may have been destroyed during the wait, so the pointer is tested before a
    // member is used.
    if (!self || !m_polls.isNewerThanTaken(ticket)) co_return;
    // Copied after the wait, so that changes published meanwhile are not overwritten.
    PassState next = m_state;
    try {
        const std::vector<Plate> plates = strict_fields::objects<Plate>(answer, "data");
        next.plates.clear();
        for (const Plate &plate : plates)
            if (!m_collecting.contains(plate.id)) next.plates.append(plate);
        next.warnMinutes = strict_fields::atLeastOne(answer, "warn_minutes", m_state.warnMinutes);
    } catch (const UnreadableAnswer &unreadable) {
        qCInfo(lcPass) << "a pass answer did not read:" << unreadable.what();
        co_return;
    }
    // Taken only once the answer has been read in full: an unreadable one does not shut out an
    // earlier poll's answer that arrives later.
    m_polls.take(ticket);
    publish(std::move(next));
    QSet<qint64> listed;
    for (const Plate &plate : m_state.plates)
        listed.insert(plate.id);
    // values() is a copy, so ids can be removed from the set inside the loop. With 7 and 8
    // announced and 8 and 9 listed, 7 is forgotten, 8 stays silent and 9 chimes.
    for (const qint64 id : m_announced.values()) {
        if (listed.contains(id)) continue;
        m_announced.remove(id);
        m_alerts.cancelPlate(id);
    }
    for (const Plate &plate : m_state.plates) {
        if (m_announced.contains(plate.id)) continue;
        m_announced.insert(plate.id);
        m_alerts.alertPlate();
    }
}

QCoro::Task<> PassNotifier::collect(qint64 plateId) {
    if (m_collecting.contains(plateId)) co_return;
    QPointer self(this);
    m_collecting.insert(plateId);
    PassState next = m_state;
    next.plates.removeIf([plateId](const Plate &plate) { return plate.id == plateId; });
    publish(std::move(next));
    m_announced.remove(plateId);
    m_alerts.cancelPlate(plateId);
    // A poll already on its way may still list the plate.
    m_polls.invalidate();
    bool taken = true;
    try {
        auto posting = m_api.post(u"kitchen/plates/"_s + QString::number(plateId) + u"/collected"_s);
        co_await posting;
    } catch (const ApiFailure &) {
        taken = false;
    }
    if (!self) co_return;
    // Until now this id kept the plate out of each poll's answer. From here on only the
    // invalidation below holds back an answer asked for earlier.
    m_collecting.remove(plateId);
    if (taken) {
        // Polls that started while the service had not yet taken it.
        m_polls.invalidate();
        co_return;
    }
    // The collection failed, so a fresh poll brings the plate back if the service still lists it.
    // It then chimes again, since its announcement was forgotten above.
    auto polling = refresh();
    co_await polling;
}
