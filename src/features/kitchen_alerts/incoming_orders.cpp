/*
 * Reads the call centre's orders from JSON into a published state and rings the alarm for those
 * still waiting. ask() fetches the branch's list and take() turns an answer into the next state,
 * while a separate timer drives ring() over whatever state was last published. State changes go
 * through publish(), which works on a full copy, so listeners see a finished state. m_lastRung
 * ties the two paths together: ring() notes when each order rang, and take(), answered() and
 * stop() forget it.
 */
#include "features/kitchen_alerts/incoming_orders.h"

#include "features/kitchen_alerts/strict_fields.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcIncoming, "tavrilo.callcentre.incoming")

const QString incomingReason = u"incoming"_s;

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

// "7:05 PM".
QString clockTime(const LocalTime &time) {
    const QTime at = time.toQDateTime().time();
    // Both 0 and 12 leave a remainder of 0 and must read as 12: 00:30 gives "12:30 AM", 12:30
    // gives "12:30 PM", and 19:05 gives "7:05 PM".
    const int hour = at.hour() % 12 == 0 ? 12 : at.hour() % 12;
    return QString::number(hour) + u':' + twoDigits(at.minute()) + (at.hour() < 12 ? u" AM"_s : u" PM"_s);
}
} // namespace

IncomingOrder IncomingOrder::fromJson(const Json &json) {
    using namespace strict_fields;
    IncomingOrder order;
    order.id = whole(json, "id").value_or(0);
    // The argument of value_or is evaluated first, so "call_ref" is read even when "order_no" is
    // there.
    order.reference = text(json, "order_no").value_or(text(json, "call_ref").value_or(QString()));
    order.typeLabel = text(json, "type_label").value_or(QString());
    order.sourceText = text(json, "source_label").value_or(QString());
    order.total = amount(json, "total").value_or(0);
    if (const Json *customer = present(json, "customer")) {
        if (!customer->is_object()) throw UnreadableAnswer("not an object: customer");
        order.customerName = text(*customer, "name");
    }
    order.areaLabel = text(json, "area_name");
    order.promiseMinutes = whole(json, "delivery_promise_minutes");
    order.takerName = text(json, "taken_by");
    order.acceptedTime = text(json, "accepted_at");
    order.amendedTime = text(json, "amended_at");
    // Any value: its text form is what is read.
    if (const Json *scheduled = present(json, "scheduled_for")) {
        // A JSON string is taken without its quotes, which dump() would add. A form that does not
        // parse as a time leaves scheduledFor empty and the order still reads.
        const QString form = scheduled->is_string() ? QString::fromStdString(scheduled->get<std::string>())
                                                    : QString::fromStdString(scheduled->dump());
        if (const std::optional<UtcTime> at = parseIsoToUtc(form))
            order.scheduledFor = LocalTime::fromUtc(*at);
    }
    return order;
}

QString IncomingOrder::detail() const {
    QStringList parts{sourceText, typeLabel, areaLabel.value_or(QString())};
    // A scheduled time wins over the promised minutes, so an order that has both shows only "for
    // 7:05 PM".
    if (scheduledFor)
        parts.append(u"for "_s + clockTime(*scheduledFor));
    else if (promiseMinutes)
        parts.append(QString::number(*promiseMinutes) + u" min"_s);
    parts.append(takerName.value_or(QString()));
    if (amendedTime) parts.append(u"changed by the call centre"_s);
    // Absent parts were added as empty strings; dropping them keeps separators from doubling, so
    // an order with no area or taker reads "Phone · Delivery · 45 min".
    parts.removeAll(QString());
    return parts.join(u" · "_s);
}

QList<IncomingOrder> IncomingState::waiting() const {
    QList<IncomingOrder> out;
    for (const IncomingOrder &order : orders)
        if (order.waiting()) out.append(order);
    return out;
}

IncomingNotifier::IncomingNotifier(TavriloApi &api, OrderAlerts &alerts, StayAwake &stayAwake,
                                   const MonotonicClock &clock, QObject *parent)
    : QObject(parent), m_api(api), m_alerts(alerts), m_stayAwake(stayAwake), m_clock(clock) {}

IncomingNotifier::~IncomingNotifier() {
    delete m_ringTimer;
    m_stayAwake.release(incomingReason);
    m_alerts.cancelAll();
}

// The state is replaced before the signal goes out, so a slot that calls state() reads the new
// one.
void IncomingNotifier::publish(IncomingState next) {
    m_state = std::move(next);
    emit stateChanged();
}

QCoro::Task<> IncomingNotifier::configure(bool enabled, std::optional<qint64> branchId) {
    if (branchId == m_branchId && enabled == m_enabled) co_return;
    // Both values are stored before start(), because refresh() returns without polling unless they
    // are set.
    m_branchId = branchId;
    m_enabled = enabled;
    if (!branchId || !enabled) {
        stop();
        co_return;
    }
    auto starting = start();
    co_await starting;
}

QCoro::Task<> IncomingNotifier::start() {
    if (running()) co_return;
    IncomingState next = m_state;
    next.polling = true;
    next.permission = m_alerts.request();
    publish(std::move(next));
    m_poller.start();
    m_ringTimer = new QTimer(this);
    m_ringTimer->setInterval(ringEvery);
    connect(m_ringTimer, &QTimer::timeout, this, &IncomingNotifier::ring);
    m_ringTimer->start();
    m_stayAwake.acquire(incomingReason);
    // The first poll goes out at once, and this task ends only when that poll does.
    auto polling = refresh();
    co_await polling;
}

void IncomingNotifier::stop() {
    // Whatever is still on its way belongs to the run that ended.
    m_poller.stop();
    delete m_ringTimer;
    m_ringTimer = nullptr;
    // With the ring times forgotten, a later run rings its waiting orders on the first tick.
    m_lastRung.clear();
    m_stayAwake.release(incomingReason);
    m_alerts.cancelAll();
    IncomingState next = m_state;
    next.orders.clear();
    next.polling = false;
    publish(std::move(next));
}

QCoro::Task<> IncomingNotifier::refresh() {
    // ask() dereferences m_branchId, so no poll may begin without a branch.
    if (!m_branchId || !m_enabled) co_return;
    auto polling = m_poller.poll();
    co_await polling;
}

QCoro::Task<Json> IncomingNotifier::ask() {
    if (m_state.permission != m_alerts.status()) {
        IncomingState next = m_state;
        next.permission = m_alerts.status();
        publish(std::move(next));
    }
    return m_api.get(u"orders/incoming"_s, {{u"branch_id"_s, QString::number(*m_branchId)}});
}

// All or nothing: fields are read into a copy, and an unreadable answer returns false with the
// published state and ring times untouched. An answer without "alert_seconds" keeps the current
// interval.
bool IncomingNotifier::take(const Json &answer) {
    IncomingState next = m_state;
    try {
        const std::vector<IncomingOrder> orders = strict_fields::objects<IncomingOrder>(answer, "data");
        next.orders = QList<IncomingOrder>(orders.begin(), orders.end());
        next.alertSeconds = strict_fields::atLeastOne(answer, "alert_seconds", m_state.alertSeconds);
    } catch (const UnreadableAnswer &unreadable) {
        qCInfo(lcIncoming) << "an incoming-orders answer did not read:" << unreadable.what();
        return false;
    }
    publish(std::move(next));
    QSet<qint64> waitingIds;
    for (const IncomingOrder &order : m_state.waiting())
        waitingIds.insert(order.id);
    // keys() returns a copy, so entries can be removed from m_lastRung inside the loop.
    for (const qint64 id : m_lastRung.keys()) {
        if (waitingIds.contains(id)) continue;
        m_lastRung.remove(id);
        m_alerts.cancel(id);
    }
    return true;
}

void IncomingNotifier::ring() {
    const QList<IncomingOrder> waiting = m_state.waiting();
    if (waiting.isEmpty()) return;
    const std::chrono::milliseconds now = m_clock.elapsed();
    const auto every = std::chrono::seconds(m_state.alertSeconds);
    for (const IncomingOrder &order : waiting) {
        const auto last = m_lastRung.constFind(order.id);
        // With alertSeconds at 20, an order rung at 100 s is skipped at 119 s and rings again at
        // 120 s. One with no entry has not rung yet and rings now.
        if (last != m_lastRung.constEnd() && now - *last < every) continue;
        m_lastRung.insert(order.id, now);
        m_alerts.alertOrder();
    }
}

QCoro::Task<> IncomingNotifier::answered(qint64 id) {
    m_lastRung.remove(id);
    // Cancelled here because take() cancels only ids still held in m_lastRung, and this one has
    // just been removed.
    m_alerts.cancel(id);
    // Off the list at once: should the list not read again now, an order left on it as waiting
    // would be answered again, an accept's tickets printed twice.
    IncomingState next = m_state;
    next.orders.removeIf([id](const IncomingOrder &order) { return order.id == id; });
    publish(std::move(next));
    // A poll already on its way may still list the order as waiting.
    m_poller.dropPending();
    auto polling = refresh();
    co_await polling;
}
