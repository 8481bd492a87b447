/*
 * Carries a rider's duty, delivery steps and positions to the service, and keeps in a local store
 * what cannot be sent. An action is posted at once unless kept steps must go before it or the
 * service cannot be reached; then it is queued, and push() sends queued steps first and position
 * pings after them. The screen sees one state, built by laying the kept steps over the service's
 * last answer. Duty drives a timer and the device's position feed. Coroutines that use members
 * after an await first check that the tracker still exists.
 */
#include "features/rider/rider_tracker.h"

#include "core/client_uuid.h"
#include "core/failure_sentence.h"
#include "core/posted_record.h"
#include "core/registry.h"
#include "domain/dispatch_step.h"
#include "features/auth/session.h"

#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcRider, "tavrilo.rider")

const QString dutyStart = u"duty_start"_s;
// The duty names are also stored with queued steps and compared when those are read back, so a
// changed spelling would no longer match steps kept earlier.
const QString dutyEnd = u"duty_end"_s;

bool isDutyAction(const QString &action) { return action == dutyStart || action == dutyEnd; }

constexpr auto fixFreshFor = 120s;
// The widest error radius at which a fix still says where a step happened: 200 passes, 201 does
// not. Saving a pin uses the profile's own limit instead.
constexpr double usableAccuracyMetres = 200;

// The fix carries its own time, which may run ahead of the tracker's clock, so the distance is
// measured both ways. Exactly 120 seconds on either side is still fresh, 121 is not.
bool fresh(const RiderFix &fix, UtcTime now) {
    const auto apart = fix.time > now ? fix.time - now : now - fix.time;
    return apart <= fixFreshFor;
}

// The last line serves "assign", which has no test of its own; any other unlisted action would get
// the same sentence.
QString noticeAfter(const QString &action, const QString &orderNo) {
    if (action == u"out") return u"On the way — "_s + orderNo + u'.';
    if (action == u"delivered") return u"Delivered — "_s + orderNo + u'.';
    if (action == u"failed") return orderNo + u" marked as not delivered."_s;
    return orderNo + u" is yours."_s;
}

// The pings as "rider/pings" takes them; a heading outside 0 to 360 goes at the nearer end.
Json pingsBody(const std::vector<RiderPing> &pings) {
    Json list = Json::array();
    for (const RiderPing &ping : pings) {
        Json entry = {{"recorded_at", toIsoUtcText(ping.recordedAt.instant()).toStdString()},
                      {"lat", ping.lat},
                      {"lng", ping.lng}};
        // Readings the device did not give are left out of the entry and not sent as null.
        if (ping.accuracy) entry["accuracy"] = *ping.accuracy;
        if (ping.speed) entry["speed"] = *ping.speed;
        // A heading of -3 is sent as 0 and one of 365 as 360, so the ping is not lost over a
        // slightly wrong angle.
        if (ping.heading) entry["heading"] = std::clamp(*ping.heading, 0.0, 360.0);
        if (ping.battery) entry["battery"] = *ping.battery;
        list.push_back(std::move(entry));
    }
    return Json{{"pings", std::move(list)}};
}

// The object of a cached read, or an empty one.
Json cachedObject(const std::optional<StoredRead> &read) {
    return read && read->payload.is_object() ? read->payload : Json::object();
}

} // namespace

RiderTracker::RiderTracker(TavriloApi &api, OfflineStore &store, const TrustedClock &clock,
                           RiderDevice &device, QObject *parent)
    : QObject(parent), m_api(api), m_store(store), m_clock(clock), m_device(device) {
    // This timer is only set up here; track() starts it and untrack() stops it, so it ticks only
    // while positions are tracked. The trim timer below runs from construction until dispose().
    m_timer.setInterval(tickInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { detached(tick()); });
    // Old pings go on a clock of their own: uploads can stall for days behind a kept step, and the
    // table must not grow all that time.
    m_trimTimer.setInterval(trimInterval);
    connect(&m_trimTimer, &QTimer::timeout, this, [this] { detached(trimAndRecount()); });
    m_trimTimer.start();
}

RiderTracker::RiderTracker(Registry &registry, QObject *parent)
    : RiderTracker(registry.read(apiProvider), registry.read(offlineStoreProvider),
                   registry.read(trustedClockProvider), registry.read(riderDeviceProvider), parent) {
    // The sign-in is read once, so a new session needs a new tracker. Trimming and lower case make
    // " Ana " and "ana" the same owner of the stored copies.
    if (const std::optional<Session> &session = registry.read(sessionProvider))
        m_signedIn = session->email.value_or(session->userName).trimmed().toLower();
}

// The sign-in is part of the key, so on a shared phone one rider's stored profile and orders are
// not shown to the next.
QString RiderTracker::meKey() const { return u"rider:me/"_s + m_signedIn; }
QString RiderTracker::ordersKey() const { return u"rider:orders/"_s + m_signedIn; }

QCoro::Task<> RiderTracker::forgetReads() {
    QPointer self(this);
    // The copies once kept for whoever rode on this phone go as well.
    for (const QString &key : {meKey(), ordersKey(), u"rider:me"_s, u"rider:orders"_s}) {
        auto forgetting = m_store.forgetRead(key);
        co_await forgetting;
        if (!self) co_return;
    }
}

RiderTracker::~RiderTracker() { dispose(); }

void RiderTracker::publish(RiderState next) {
    // Detached work can finish after dispose(); its result is dropped here and listeners hear
    // nothing.
    if (m_disposed) return;
    // The state is replaced before the signal, because listeners read it back from the tracker
    // while they handle the signal.
    m_state = std::move(next);
    emit stateChanged();
}

QCoro::Task<> RiderTracker::detached(QCoro::Task<> task) {
    try {
        // Work started through here has no caller to catch for it. Service failures end silently,
        // others are logged, and neither gets out.
        co_await task;
    } catch (const ApiFailure &) {
        // The service's failures are handled where they happen.
    } catch (const std::exception &failure) {
        qCWarning(lcRider) << "rider work failed:" << failure.what();
    }
}

// ---- loading ------------------------------------------------------------------------------------

QCoro::Task<> RiderTracker::load() {
    QPointer self(this);
    // Fields given as a function can be set to nothing: returning an empty optional clears the
    // error, while a field that is not named stays as it was.
    publishWith({.loading = true, .error = [] { return std::optional<QString>(); }});
    Json me;
    Json orders;
    std::optional<ApiFailure> failure;
    try {
        // Reads that are no object (a bodyless or stray answer) fall back to the kept copies: an
        // empty profile kept over the rider's own would be one of rider 0.
        auto getTask = m_api.getObject(u"rider/me"_s);
        // The profile answer stays aside until the orders have come too. If the second read fails,
        // the first is thrown away and both come from the store, so the two halves are not mixed.
        const Json meAnswer = co_await getTask;
        if (!self || m_disposed) co_return;
        auto getTask2 = m_api.getObject(u"rider/orders"_s);
        orders = co_await getTask2;
        if (!self || m_disposed) co_return;
        me = meAnswer.contains("data") && meAnswer["data"].is_object() ? meAnswer["data"] : Json::object();
    } catch (const ApiFailure &f) {
        failure.emplace(f);
    }
    // A failure may come from a service client that is going away with the tracker.
    if (!self || m_disposed) co_return;
    // A failure that may not fall back is a real answer, such as a refusal: it is shown, and the
    // stored copies are not used to cover it.
    if (failure && !failure->mayFallBackOffline()) {
        const QString message =
            failureSentence(*failure, unexpectedFailureSentence, {.doing = "reading the rider's orders"});
        publishWith({.loading = false, .error = [message] { return std::optional(message); }});
        co_return;
    }
    std::optional<UtcTime> readAt;
    if (failure) {
        auto lastReadTask = m_store.lastRead(meKey());
        const auto cachedMe = co_await lastReadTask;
        if (!self || m_disposed) co_return;
        auto lastReadTask2 = m_store.lastRead(ordersKey());
        const auto cachedOrders = co_await lastReadTask2;
        if (!self || m_disposed) co_return;
        // Without a stored profile there is no rider to show anything for. A missing copy of the
        // orders alone is fine and gives empty lists.
        if (!cachedMe) {
            publishWith({.loading = false, .error = [] { return std::optional(noProfileOffline); }});
            co_return;
        }
        me = cachedObject(cachedMe);
        orders = cachedObject(cachedOrders);
        // The age shown belongs to the list of orders, so the time of their copy comes first, and
        // the profile's is used only when no orders were kept.
        readAt = (cachedOrders ? cachedOrders->fetchedAt : cachedMe->fetchedAt).instant();
    } else {
        // Only an answer that reads is kept: a broken one must not replace a good copy.
        bool readable = true;
        // A trial read whose results are thrown away; it only decides whether the answer may
        // replace the stored copy. A broken answer still goes on to show(), which reads it again
        // and reports it.
        try {
            (void)RiderProfile::fromJson(me);
            (void)riderOrdersIn(orders, "data", false);
            (void)riderOrdersIn(orders, "waiting", true);
        } catch (const RiderReadError &) {
            readable = false;
        }
        if (readable) {
            auto rememberReadTask = m_store.rememberRead(meKey(), me);
            co_await rememberReadTask;
            if (!self || m_disposed) co_return;
            auto rememberReadTask2 =
                m_store.rememberRead(ordersKey(), orders.is_object() ? orders : Json::object());
            co_await rememberReadTask2;
            if (!self || m_disposed) co_return;
        }
    }
    auto showTask = show(std::move(me), std::move(orders), readAt);
    co_await showTask;
}

QCoro::Task<> RiderTracker::show(Json me, Json answer, std::optional<UtcTime> readAt) {
    QPointer self(this);
    std::optional<RiderProfile> profile;
    std::vector<RiderOrder> orders;
    std::vector<RiderOrder> waiting;
    try {
        // All three are read into locals before anything is published, so an answer that breaks
        // halfway leaves the profile and lists on the screen as they were.
        profile = RiderProfile::fromJson(me);
        orders = riderOrdersIn(answer, "data", false);
        waiting = riderOrdersIn(answer, "waiting", true);
    } catch (const RiderReadError &error) {
        qCWarning(lcRider) << "rider answer not read:" << error.what();
        publishWith(
            {.loading = false, .error = [] { return std::optional(TavriloApi::unreadableAnswerMessage); }});
        co_return;
    }
    const std::optional<std::int64_t> rider = profile ? std::optional(profile->riderId) : std::nullopt;
    auto riderStepsTask = m_store.riderSteps(rider);
    const auto steps = co_await riderStepsTask;
    if (!self || m_disposed) co_return;
    // The answer may not yet contain steps that are still kept here. Laying them on top keeps a
    // delivered order from jumping back to an older status after a load.
    Overlay laid = overlay(std::move(profile), std::move(orders), std::move(waiting), steps);
    auto permissionTask = m_device.permission();
    const LocationPermission permission = co_await permissionTask;
    if (!self || m_disposed) co_return;
    // Trimming comes before the count, so that the number shown does not include pings that are
    // too old to keep.
    auto trimming = trimPings();
    co_await trimming;
    if (!self || m_disposed) co_return;
    auto riderPingCountTask = m_store.riderPingCount(rider);
    const std::int64_t pings = co_await riderPingCountTask;
    if (!self || m_disposed) co_return;
    publishWith({.profile = laid.profile,
                 .orders = std::move(laid.orders),
                 .waiting = std::move(laid.waiting),
                 .loading = false,
                 .readAt = [readAt] { return readAt; },
                 .permission = permission,
                 .waitingPings = pings,
                 .waitingSteps = std::int64_t(steps.size())});
    // The duty shown here already includes kept duty changes, so tracking also resumes for a rider
    // who started duty without a signal.
    if (m_state.profile && m_state.profile->onDuty) track();
}

RiderTracker::Overlay RiderTracker::overlay(std::optional<RiderProfile> profile,
                                            std::vector<RiderOrder> orders, std::vector<RiderOrder> waiting,
                                            const std::vector<RiderStep> &steps) {
    // Steps are applied in the order the store gives them, and a later one overrides an earlier
    // one: a kept "out" followed by "delivered" leaves the order delivered.
    for (const RiderStep &step : steps) {
        if (step.action == dutyStart || step.action == dutyEnd) {
            // Callers that have only orders pass no profile; duty steps are then skipped.
            if (profile)
                profile = profile->withDuty(step.action == dutyStart,
                                            std::optional<UtcTime>(step.occurredAt.instant()));
            continue;
        }
        if (!step.orderId) continue;
        const auto same = [&](const RiderOrder &o) { return o.id == *step.orderId; };
        if (auto mine = std::ranges::find_if(orders, same); mine != orders.end()) {
            *mine = mine->moved(statusAfter(step.action), std::nullopt, step.action, step.pushError);
        } else if (auto open = std::ranges::find_if(waiting, same); open != waiting.end()) {
            // An open order with a kept step was claimed on this phone, so it moves to the rider's
            // own list. The moved copy is added before the erase, because `open` points into the
            // list being erased from.
            orders.push_back(open->moved(statusAfter(step.action), false, step.action, step.pushError));
            waiting.erase(open);
        }
    }
    return {std::move(profile), std::move(orders), std::move(waiting)};
}

QCoro::Task<> RiderTracker::refresh() {
    QPointer self(this);
    Json answer;
    try {
        auto getTask = m_api.getObject(u"rider/orders"_s);
        answer = co_await getTask;
    } catch (const ApiFailure &) {
        co_return; // a quiet reload: the lists stay as they are
    }
    if (!self || m_disposed) co_return;
    std::vector<RiderOrder> orders;
    std::vector<RiderOrder> waiting;
    try {
        orders = riderOrdersIn(answer, "data", false);
        waiting = riderOrdersIn(answer, "waiting", true);
    } catch (const RiderReadError &error) {
        // Like a failed request, an unreadable answer leaves the lists alone. This reload runs in
        // the background, so it is logged and not shown.
        qCWarning(lcRider) << "rider orders not read:" << error.what();
        co_return;
    }
    auto rememberReadTask = m_store.rememberRead(ordersKey(), answer.is_object() ? answer : Json::object());
    co_await rememberReadTask;
    // The answer is stored even when there is no profile, but the lists need a rider whose kept
    // steps can be laid over them.
    if (!self || m_disposed || !m_state.profile) co_return;
    auto riderStepsTask = m_store.riderSteps(riderId());
    const auto steps = co_await riderStepsTask;
    if (!self || m_disposed || !m_state.profile) co_return;
    // Only orders were fetched, so no profile is passed and the duty on the screen is not touched.
    // Clearing `readAt` afterwards marks the lists as live again.
    Overlay laid = overlay(std::nullopt, std::move(orders), std::move(waiting), steps);
    publishWith({.orders = std::move(laid.orders), .waiting = std::move(laid.waiting), .readAt = [] {
                     return std::optional<UtcTime>();
                 }});
    // The new list can change whether an order is out, and with it how often the device should
    // give a position.
    pace();
}

// ---- duty and steps -----------------------------------------------------------------------------

QCoro::Task<> RiderTracker::readPermission() {
    // Only reads the permission and does not ask for it, so it can run each time the app comes to
    // the front.
    QPointer self(this);
    auto permissionTask = m_device.permission();
    const LocationPermission permission = co_await permissionTask;
    if (!self || m_disposed) co_return;
    publishWith({.permission = permission});
}

void RiderTracker::dismiss() {
    publishWith({.error = [] { return std::optional<QString>(); },
                 .notice = [] { return std::optional<QString>(); }});
}

QCoro::Task<> RiderTracker::startDuty() {
    QPointer self(this);
    if (!m_state.profile || m_state.busy) co_return;
    auto permissionTask = m_device.permission();
    LocationPermission permission = co_await permissionTask;
    if (!self || m_disposed) co_return;
    // The rider is asked only when permission is denied at this point; a permission already given
    // brings up no request.
    if (permission == LocationPermission::denied) {
        auto requestPermissionTask = m_device.requestPermission();
        permission = co_await requestPermissionTask;
        if (!self || m_disposed) co_return;
    }
    publishWith({.permission = permission});
    // A device that cannot give a position may still go on duty. Where it can, a denied permission
    // stops the start with a message, and no duty step is made.
    if (permission == LocationPermission::denied && m_device.supported()) {
        publishWith({.error = [] { return std::optional(needsLocation); }});
        co_return;
    }
    auto dutyTask = duty(dutyStart);
    co_await dutyTask;
}

QCoro::Task<> RiderTracker::endDuty() {
    if (!m_state.profile || m_state.busy) co_return;
    auto dutyTask = duty(dutyEnd);
    co_await dutyTask;
}

QCoro::Task<> RiderTracker::duty(QString action) {
    QPointer self(this);
    // Checked again because startDuty() waited for the permission after its own check, and another
    // step may have begun in between.
    if (m_state.busy) co_return;
    // Time and position are taken before anything is awaited, so they describe the moment of the
    // tap even if the step is sent hours later.
    const UtcTime at = m_clock.now();
    const auto where = whereNow();
    const auto lat = where ? std::optional(where->lat) : std::nullopt;
    const auto lng = where ? std::optional(where->lng) : std::nullopt;
    const std::optional<std::int64_t> rider = riderId();
    publishWith({.busy = true,
                 .error = [] { return std::optional<QString>(); },
                 .notice = [] { return std::optional<QString>(); }});
    auto riderStepsTask = m_store.riderSteps(rider);
    const auto before = co_await riderStepsTask;
    if (!self || m_disposed) co_return;
    // Any kept step, of whatever order, makes the duty change queue behind it, so the service
    // hears of duty in the order things happened. A delivery step only waits for its own order.
    bool keep = !before.empty();
    if (!keep) {
        std::optional<ApiFailure> failure;
        try {
            auto postTask = m_api.post(action == dutyStart ? u"rider/duty/start"_s : u"rider/duty/end"_s,
                                       stepBody(at, lat, lng, action, std::nullopt, std::nullopt, rider));
            co_await postTask;
        } catch (const ApiFailure &f) {
            failure.emplace(f);
        }
        if (!self || m_disposed) co_return;
        // On a refusal nothing is queued and the duty shown stays as it was; only the error is
        // set. If the service could not be reached, the change is kept below.
        if (failure && !failure->mayFallBackOffline()) {
            const QString message =
                failureSentence(*failure, unexpectedFailureSentence, {.doing = "going on or off duty"});
            publishWith({.busy = false, .error = [message] { return std::optional(message); }});
            co_return;
        }
        keep = failure.has_value();
    }
    if (keep) {
        auto queueRiderStepTask = m_store.queueRiderStep(action, lat, lng, at, {.riderId = rider});
        co_await queueRiderStepTask;
        if (!self || m_disposed) co_return;
    }
    auto riderStepsTask2 = m_store.riderSteps(rider);
    const auto after = co_await riderStepsTask2;
    if (!self || m_disposed) co_return;
    const bool open = action == dutyStart;
    std::optional<RiderProfile> profile = m_state.profile;
    // The duty shown changes whether the step was taken or only kept; the rider can tell a kept
    // one by the count of waiting steps.
    if (profile) profile = profile->withDuty(open, at);
    publishWith({.profile = profile,
                 .busy = false,
                 .notice = [open] { return std::optional(open ? onDutyNotice : offDutyNotice); },
                 .waitingSteps = std::int64_t(after.size())});
    if (open) {
        track();
        co_return;
    }
    auto untrackTask = untrack();
    co_await untrackTask;
}

QCoro::Task<> RiderTracker::claim(RiderOrder order) {
    return step(std::move(order), u"assign"_s, std::nullopt, false);
}

QCoro::Task<> RiderTracker::goOut(RiderOrder order) {
    return step(std::move(order), u"out"_s, std::nullopt, false);
}

QCoro::Task<> RiderTracker::delivered(RiderOrder order, bool savePin) {
    // Checked again because time passed while the question was open. If the fix has grown old or
    // no longer qualifies, the order is delivered without a pin. The check must come before
    // `order` is moved from.
    const bool pin = savePin && offersToSavePin(order);
    return step(std::move(order), u"delivered"_s, std::nullopt, pin);
}

QCoro::Task<> RiderTracker::failed(RiderOrder order, FailureReason reason) {
    return step(std::move(order), u"failed"_s, std::move(reason), false);
}

QCoro::Task<> RiderTracker::step(RiderOrder order, QString action, std::optional<FailureReason> reason,
                                 bool savePin) {
    QPointer self(this);
    // One action at a time: a second tap while one is running does nothing and is not queued.
    if (m_state.busy) co_return;
    const UtcTime at = m_clock.now();
    const auto where = whereNow();
    const auto lat = where ? std::optional(where->lat) : std::nullopt;
    const auto lng = where ? std::optional(where->lng) : std::nullopt;
    // The accuracy doubles as the wish to save a pin, both in the request and in the queue. It is
    // set only when the rider agreed and there is a usable position.
    const std::optional<double> pinAccuracy =
        savePin && where && m_lastFix ? m_lastFix->accuracy : std::optional<double>();
    const std::optional<std::int64_t> reasonId = reason ? std::optional(reason->id) : std::nullopt;
    const auto path = stepPath(order.id, action);
    if (!path) co_return; // no path to a service the till can name: nothing to record either
    const std::optional<std::int64_t> rider = riderId();
    publishWith({.busy = true,
                 .error = [] { return std::optional<QString>(); },
                 .notice = [] { return std::optional<QString>(); }});
    auto riderStepsTask = m_store.riderSteps(rider);
    const auto before = co_await riderStepsTask;
    if (!self || m_disposed) co_return;
    // Only kept steps of the same order hold this one back. With a kept "out" for order 7,
    // "delivered" for 7 is queued, while "out" for order 9 is posted at once.
    bool keep = std::ranges::any_of(before, [&](const RiderStep &s) { return s.orderId == order.id; });
    // One key for the step from its first sending on: kept with it when its outcome is not known,
    // so that the service takes it once however often it goes.
    const QString key = newUuid();
    std::optional<RiderOrder> shown;
    if (!keep) {
        std::optional<ApiFailure> failure;
        Json answer;
        try {
            Json body = stepBody(at, lat, lng, action, reasonId, pinAccuracy, rider);
            body["client_uuid"] = key.toStdString();
            auto postTask = m_api.post(*path, std::move(body));
            answer = co_await postTask;
        } catch (const ApiFailure &f) {
            failure.emplace(f);
        }
        if (!self || m_disposed) co_return;
        // A refusal ends the step: nothing is kept, and the order on the screen does not move.
        if (failure && !failure->mayFallBackOffline()) {
            const QString message =
                failureSentence(*failure, unexpectedFailureSentence, {.doing = "sending a delivery step"});
            publishWith({.busy = false, .error = [message] { return std::optional(message); }});
            co_return;
        }
        keep = failure.has_value();
        if (!keep) {
            // The service took the step: its copy of the order when it sent one, else ours moved.
            const RiderOrder moved = order.moved(statusAfter(action), false, std::nullopt, std::nullopt);
            if (answer.contains("data") && answer["data"].is_object()) {
                try {
                    // The service's copy is read over the moved order. If it cannot be read, the
                    // step still counts as taken and the locally moved order is shown.
                    shown = moved.readOver(answer["data"]);
                } catch (const RiderReadError &error) {
                    qCWarning(lcRider) << "the order of a step answer not read:" << error.what();
                }
            }
            if (!shown) shown = moved;
        }
    }
    if (keep) {
        auto queueRiderStepTask =
            m_store.queueRiderStep(action, lat, lng, at,
                                   {.orderId = order.id,
                                    .orderNo = order.orderNo,
                                    .pinAccuracy = pinAccuracy,
                                    .reasonId = reasonId,
                                    .reasonName = reason ? std::optional(reason->name) : std::nullopt,
                                    .riderId = rider,
                                    .clientUuid = key});
        co_await queueRiderStepTask;
        if (!self || m_disposed) co_return;
        // Passing the action marks the order as pending, which the card shows until an upload run
        // finds no more kept steps for it.
        shown = order.moved(statusAfter(action), false, action, std::nullopt);
    }
    auto riderStepsTask2 = m_store.riderSteps(rider);
    const auto after = co_await riderStepsTask2;
    if (!self || m_disposed) co_return;
    // `shown` is set by now: a step reaching this line was either taken by the service or queued,
    // and both branches fill it.
    place(*shown);
    const QString notice = noticeAfter(action, order.orderNo);
    publishWith({.busy = false,
                 .notice = [notice] { return std::optional(notice); },
                 .waitingSteps = std::int64_t(after.size())});
    // Going out or finishing the last order that is out changes how often a position is wanted.
    pace();
}

// Replaces the order where it stands, or adds it at the end, and removes it from the open list.
// After this an order id is not in both lists.
void RiderTracker::place(const RiderOrder &order) {
    std::vector<RiderOrder> orders = m_state.orders;
    std::vector<RiderOrder> waiting = m_state.waiting;
    if (auto same = std::ranges::find_if(orders, [&](const RiderOrder &o) { return o.id == order.id; });
        same != orders.end())
        *same = order;
    else
        orders.push_back(order);
    std::erase_if(waiting, [&](const RiderOrder &o) { return o.id == order.id; });
    publishWith({.orders = std::move(orders), .waiting = std::move(waiting)});
}

// Only "assign" differs from the status it leads to; the other actions are named like their
// status.
QString RiderTracker::statusAfter(const QString &action) {
    if (action == u"assign") return u"assigned"_s;
    return action;
}

// Order 42 with "out" gives "orders/42/dispatch/out". A missing or non-positive id, or an unknown
// action, gives no path: step() then does nothing, and an upload marks the kept step as
// unsendable.
std::optional<QString> RiderTracker::stepPath(std::optional<std::int64_t> orderId, const QString &action) {
    static const QStringList known{u"assign"_s, u"out"_s, u"delivered"_s, u"failed"_s};
    if (!orderId || *orderId <= 0 || !known.contains(action)) return std::nullopt;
    return u"orders/%1/dispatch/%2"_s.arg(*orderId).arg(action);
}

Json RiderTracker::stepBody(UtcTime at, std::optional<double> lat, std::optional<double> lng,
                            const QString &action, std::optional<std::int64_t> reasonId,
                            std::optional<double> pinAccuracy, std::optional<std::int64_t> rider) const {
    Json body = {{"occurred_at", toIsoUtcText(at).toStdString()}};
    // A position is sent whole or not at all; one coordinate alone would be of no use.
    const bool placed = lat && lng;
    if (placed) {
        body["lat"] = *lat;
        body["lng"] = *lng;
    }
    if (action == u"failed" && reasonId) body["failed_reason_id"] = *reasonId;
    // The pin needs all three: a delivery, a position and an accuracy. An accuracy without a
    // position does not ask for one.
    if (action == u"delivered" && placed && pinAccuracy) {
        body["save_pin"] = true;
        body["accuracy"] = *pinAccuracy;
    }
    // A kept step brings the rider it was recorded for; the current rider only fills in when there
    // is none. The id is sent with "assign" alone.
    if (!rider) rider = riderId();
    if (action == u"assign") body["rider_id"] = rider ? Json(*rider) : Json(nullptr);
    return body;
}

std::optional<RiderTracker::Position> RiderTracker::whereNow() const {
    if (!m_lastFix || !fresh(*m_lastFix, m_clock.now())) return std::nullopt;
    // A fix without an accuracy is accepted here, unlike in offersToSavePin(): a rough place is
    // good enough for a step but not for a pin.
    if (m_lastFix->accuracy && *m_lastFix->accuracy > usableAccuracyMetres) return std::nullopt;
    return Position{m_lastFix->lat, m_lastFix->lng};
}

bool RiderTracker::offersToSavePin(const RiderOrder &order) const {
    if (!m_state.profile || !m_lastFix || !order.pinSaveable) return false;
    if (!fresh(*m_lastFix, m_clock.now())) return false;
    // Saving a pin needs a known accuracy within the profile's limit, because later riders will be
    // led to that spot.
    if (!m_lastFix->accuracy || *m_lastFix->accuracy > m_state.profile->pinAccuracyMetres) return false;
    if (!order.currentPin) return true;
    // An existing pin must be far enough away to be worth moving. With a move limit of 50 metres,
    // standing 80 metres off brings the question and 40 metres does not.
    return GeoPoint{m_lastFix->lat, m_lastFix->lng}.metresTo(*order.currentPin) >
           m_state.profile->pinMoveMetres;
}

// ---- tracking -----------------------------------------------------------------------------------

void RiderTracker::track() {
    if (m_disposed) return;
    // track() runs again after each load on duty. Without this check every fix would arrive once
    // for each connection and be stored several times.
    if (!m_subscribed) {
        connect(&m_device, &RiderDevice::fixed, this, &RiderTracker::addFix);
        m_subscribed = true;
    }
    // Forgetting the interval makes pace() start the device again even if the interval is the same
    // as before.
    m_trackingSeconds.reset();
    pace();
    if (!m_timer.isActive()) m_timer.start();
    detached(push());
}

QCoro::Task<> RiderTracker::untrack() {
    QPointer self(this);
    // The timer stops before the device does, so no new tick begins while the stop is being
    // awaited.
    m_timer.stop();
    m_trackingSeconds.reset();
    auto stopTask = m_device.stop();
    co_await stopTask;
    if (!self) co_return;
    // The feed is disconnected only after the device has stopped, so a last fix that arrives in
    // the meantime is still kept and can go up with the push below.
    if (m_subscribed) {
        disconnect(&m_device, &RiderDevice::fixed, this, &RiderTracker::addFix);
        m_subscribed = false;
    }
    detached(push());
}

void RiderTracker::pace() {
    if (m_disposed || !m_state.profile || !m_state.profile->onDuty) return;
    const int interval =
        int(m_state.hasOrderOut() ? m_state.profile->outSeconds : m_state.profile->idleSeconds);
    // An unchanged interval does not restart the device. With 15 seconds when out and 60 when
    // idle, the first order going out switches from 60 to 15, and a second one changes nothing.
    if (m_trackingSeconds == interval) return;
    m_trackingSeconds = interval;
    detached(m_device.start(interval, m_state.profile->branchLabel));
}

QCoro::Task<> RiderTracker::tick() {
    QPointer self(this);
    auto pushTask = push();
    co_await pushTask;
    if (!self || m_disposed) co_return;
    auto refreshTask = refresh();
    co_await refreshTask;
}

void RiderTracker::addFix(const RiderFix &fix) {
    if (m_disposed) return;
    // The fix is usable for steps and pins at once, before it is stored and even when no rider is
    // known to store it for.
    m_lastFix = fix;
    detached(keepFix(fix));
}

QCoro::Task<> RiderTracker::keepFix(RiderFix fix) {
    QPointer self(this);
    // A fix with no rider known to own it is not kept: it could go up under someone else.
    const std::optional<std::int64_t> rider = riderId();
    if (!rider) co_return;
    auto addRiderPingTask = m_store.addRiderPing(fix.accuracy, fix.battery, fix.heading, fix.lat, fix.lng,
                                                 fix.time, fix.speed, rider);
    co_await addRiderPingTask;
    if (!self || m_disposed) co_return;
    auto riderPingCountTask = m_store.riderPingCount(rider);
    const std::int64_t count = co_await riderPingCountTask;
    if (!self || m_disposed) co_return;
    publishWith({.lastFixAt = fix.time,
                 .lastAccuracy = [accuracy = fix.accuracy] { return accuracy; },
                 .waitingPings = count});
    const std::int64_t batch = m_state.profile ? m_state.profile->batch : 100;
    // A full batch goes up right away and does not wait for the next tick; without a profile a
    // batch is 100.
    if (count >= batch) detached(push());
}

void RiderTracker::dispose() {
    if (m_disposed) return;
    m_timer.stop();
    m_trimTimer.stop();
    if (m_subscribed) {
        disconnect(&m_device, &RiderDevice::fixed, this, &RiderTracker::addFix);
        m_subscribed = false;
    }
    // An interval is set only after pace() has asked the device to start, so a tracker that did
    // not track leaves the device alone. The stop is not awaited, because a destructor cannot
    // wait.
    if (m_trackingSeconds) detached(m_device.stop());
    m_trackingSeconds.reset();
    m_disposed = true;
}

// ---- uploads ------------------------------------------------------------------------------------

QCoro::Task<> RiderTracker::push() {
    QPointer self(this);
    // The run gets a weak pointer and not `this`, because it can start after the tracker is gone;
    // sendIfAlive() checks it first.
    auto runTask = m_uploads.run<void>([self] { return sendIfAlive(self); });
    co_await runTask;
}

QCoro::Task<> RiderTracker::pushAndSay() {
    QPointer self(this);
    auto pushing = push();
    co_await pushing;
    // Sent after a failed run as well, since sendIfAlive() catches its errors. It says that the
    // run is over, not that everything went up.
    if (self) emit keptSent();
}

QCoro::Task<bool> RiderTracker::sendKeptWithin(std::chrono::milliseconds bound) {
    QPointer self(this);
    const std::optional<std::int64_t> rider = riderId();
    // Without a rider there is nothing this session could send, so a sign-out has nothing to wait
    // for.
    if (!rider || m_disposed) co_return true;
    // Listening before the run starts, so its end cannot be missed.
    auto ended = qCoro(this, &RiderTracker::keptSent, bound);
    detached(pushAndSay());
    // Ends with the signal or when the time is up, whichever is first. Running out of time does
    // not stop the upload, which goes on behind it.
    co_await ended;
    if (!self || m_disposed) co_return true;
    auto reading = m_store.riderSteps(rider);
    const std::vector<RiderStep> steps = co_await reading;
    if (!self || m_disposed) co_return true;
    auto counting = m_store.riderPingCount(rider);
    const std::int64_t pings = co_await counting;
    if (!self || m_disposed) co_return true;
    // The store decides, not the signal: a timeout, a lost line and a refused step all leave
    // something behind and give false.
    co_return steps.empty() && pings == 0;
}

QCoro::Task<> RiderTracker::sendIfAlive(QPointer<RiderTracker> tracker) {
    if (!tracker || tracker->m_disposed) co_return;
    try {
        auto sendTask = tracker->send();
        co_await sendTask;
    } catch (const std::exception &failure) {
        // A run that fails on the device's own store leaves everything kept for the next one.
        qCWarning(lcRider) << "a rider upload stopped:" << failure.what();
    }
}

QCoro::Task<> RiderTracker::send() {
    QPointer self(this);
    // Kept work goes only under the session of the rider who did it.
    if (!riderId() || m_uploadsHeld) co_return;
    auto pushStepsTask = pushSteps();
    const bool whole = co_await pushStepsTask;
    if (!self || m_disposed) co_return;
    // Pings are tried only if the steps ran through to the end. When the line dropped on a step,
    // the pings would most likely fail as well.
    if (whole) {
        auto pushPingsTask = pushPings();
        co_await pushPingsTask;
        if (!self || m_disposed) co_return;
    }
    // Runs after a broken-off upload too, so that steps which did go up before the break lose
    // their pending mark.
    auto remarkTask = remark();
    co_await remarkTask;
}

QCoro::Task<bool> RiderTracker::pushSteps() {
    QPointer self(this);
    auto riderStepsTask = m_store.riderSteps(riderId());
    const auto steps = co_await riderStepsTask;
    if (!self || m_disposed) co_return false;
    // Holds order ids, and "duty" for duty changes, whose later steps must wait. If "out" for
    // order 7 is refused, its "delivered" is skipped, while order 9 still goes.
    std::set<QString> blocked;
    for (const RiderStep &step : steps) {
        const bool duty = isDutyAction(step.action);
        const QString key = duty ? u"duty"_s : QString::number(step.orderId.value_or(0));
        if (blocked.contains(key)) continue;
        // A step refused earlier is not sent again by itself; it stays blocked until the rider
        // retries or drops it.
        if (step.pushError) {
            blocked.insert(key);
            continue;
        }
        const auto path =
            duty ? std::optional(step.action == dutyStart ? u"rider/duty/start"_s : u"rider/duty/end"_s)
                 : stepPath(step.orderId, step.action);
        if (!path) {
            blocked.insert(key);
            // The refusal is stored with the step, so the rider sees it on the order and the next
            // run skips it.
            auto markRiderStepFailedTask = m_store.markRiderStepFailed(step.id, unsendable);
            co_await markRiderStepFailedTask;
            if (!self || m_disposed) co_return false;
            continue;
        }
        Json body = stepBody(step.occurredAt.instant(), step.lat, step.lng, duty ? QString() : step.action,
                             step.reasonId, step.pinAccuracy, step.riderId);
        // An order's step goes under the key it was first sent with: the service takes it once.
        if (!duty && step.clientUuid) body["client_uuid"] = step.clientUuid->toStdString();
        std::optional<ApiFailure> failure;
        try {
            auto postTask = m_api.post(*path, body);
            co_await postTask;
        } catch (const ApiFailure &f) {
            failure.emplace(f);
        }
        if (!self || m_disposed) co_return false;
        // Without a line the whole run stops. Nothing is marked as refused, so the next run begins
        // again with this same step.
        if (failure && failure->mayFallBackOffline()) co_return false;
        bool taken = !failure;
        QString refusal = failure ? failure->message : QString();
        // Sent again after its answer was lost, a step the service took may be refused for that
        // alone: the order as the service has it tells.
        if (failure && !duty && posted_record::refusesTheRecord(*failure)) {
            auto asking = stepHeldAlready(m_api, *step.orderId,
                                          {.action = step.action,
                                           .riderId = step.riderId ? step.riderId : riderId(),
                                           .reasonId = step.reasonId},
                                          *failure);
            const RowRecord held = co_await asking;
            if (!self || m_disposed) co_return false;
            // If the service turns out to hold the step already, the refusal only meant a repeat,
            // and the step is dropped like one just taken.
            taken = held.record.has_value();
            refusal = held.refusal;
        }
        if (taken) {
            auto dropRiderStepTask = m_store.dropRiderStep(step.id);
            co_await dropRiderStepTask;
        } else {
            // One not known yet holds the order's later steps back as a refused one does.
            blocked.insert(key);
            // An empty refusal means that the outcome is still open. The step is then not marked,
            // so the next run tries it again without the rider doing anything.
            if (!refusal.isEmpty()) {
                auto markRiderStepFailedTask2 = m_store.markRiderStepFailed(step.id, refusal);
                co_await markRiderStepFailedTask2;
            }
        }
        if (!self || m_disposed) co_return false;
    }
    // True means that the run reached the end of the list, not that every step went up: refused
    // ones may remain.
    co_return true;
}

QCoro::Task<> RiderTracker::pushPings() {
    QPointer self(this);
    // At least 1, so that a profile with a batch of 0 still reads and sends pings.
    const std::int64_t batch = std::max<std::int64_t>(1, m_state.profile ? m_state.profile->batch : 100);
    auto trimming = trimPings();
    co_await trimming;
    if (!self || m_disposed) co_return;
    const std::optional<std::int64_t> rider = riderId();
    auto riderStepsTask = m_store.riderSteps(rider);
    const auto steps = co_await riderStepsTask;
    if (!self || m_disposed) co_return;
    // Positions wait while a duty change is still kept, so they do not reach the service ahead of
    // the duty they belong to.
    if (std::ranges::any_of(steps, [](const RiderStep &s) { return isDutyAction(s.action); })) co_return;
    while (true) {
        auto riderPingsTask = m_store.riderPings(batch, rider);
        const auto pings = co_await riderPingsTask;
        if (!self || m_disposed || pings.empty()) co_return;
        std::vector<std::int64_t> ids;
        for (const RiderPing &ping : pings)
            ids.push_back(ping.id);
        const Json body = pingsBody(pings);
        std::optional<ApiFailure> failure;
        try {
            auto postTask = m_api.post(u"rider/pings"_s, body);
            co_await postTask;
        } catch (const ApiFailure &f) {
            failure.emplace(f);
        }
        if (!self || m_disposed) co_return;
        if (failure && failure->mayFallBackOffline()) co_return;
        // Reached for a refused batch as well as a taken one. If refused pings were kept, the loop
        // would read and send the same ones again without end.
        auto dropRiderPingsTask = m_store.dropRiderPings(ids);
        co_await dropRiderPingsTask;
        if (!self || m_disposed) co_return;
        // A batch that is not full was the last. With a batch of 100, 250 pings go as 100, 100 and
        // 50; with exactly 200 a third read comes back empty and ends the loop above.
        if (std::int64_t(pings.size()) < batch) co_return;
    }
}

QCoro::Task<> RiderTracker::trimPings() {
    // No rider is passed, so age alone decides what goes. The cutoff is taken from the tracker's
    // clock, not from the time of the latest fix.
    auto dropping = m_store.dropRiderPingsBefore(m_clock.now() - pingsKeptFor);
    co_await dropping;
}

QCoro::Task<> RiderTracker::trimAndRecount() {
    QPointer self(this);
    auto trimming = trimPings();
    co_await trimming;
    // Trimming works without a profile, but the count is only published when there is a rider to
    // count for.
    if (!self || m_disposed || !m_state.profile) co_return;
    auto counting = m_store.riderPingCount(riderId());
    const std::int64_t pings = co_await counting;
    if (!self || m_disposed) co_return;
    publishWith({.waitingPings = pings});
}

QCoro::Task<> RiderTracker::remark() {
    QPointer self(this);
    const std::optional<std::int64_t> rider = riderId();
    auto riderStepsTask = m_store.riderSteps(rider);
    const auto steps = co_await riderStepsTask;
    if (!self || m_disposed) co_return;
    auto riderPingCountTask = m_store.riderPingCount(rider);
    const std::int64_t pings = co_await riderPingCountTask;
    if (!self || m_disposed) co_return;
    // The orders are copied after the last await, so a change published while the store was being
    // read is not overwritten.
    std::vector<RiderOrder> orders = m_state.orders;
    for (RiderOrder &order : orders) {
        std::optional<QString> pending;
        std::optional<QString> error;
        bool first = true;
        // The card shows the last kept action but the first step's error, as that step holds the
        // others back. A refused "out" followed by "delivered" gives "delivered" as pending, with
        // the refusal of "out".
        for (const RiderStep &step : steps) {
            if (step.orderId != order.id || isDutyAction(step.action)) continue;
            pending = step.action;
            if (first) error = step.pushError;
            first = false;
        }
        order.pending = pending;
        order.error = error;
    }
    RiderState next = m_state.copyWith(
        {.orders = std::move(orders), .waitingPings = pings, .waitingSteps = std::int64_t(steps.size())});
    // Cleared before the search, so a duty error disappears once its step has gone up, been
    // dropped or been queued for another try.
    next.dutyError.reset();
    next.dutyMayDrop = false;
    for (const RiderStep &step : steps) {
        if (!isDutyAction(step.action) || !step.pushError) continue;
        next.dutyError = step.pushError;
        // Dropping a duty change is offered only after the rider has sent it again and it was
        // refused once more.
        next.dutyMayDrop = m_dutyRetried.contains(step.id);
        break;
    }
    publish(std::move(next));
}

QCoro::Task<> RiderTracker::retry(RiderOrder order) {
    const std::int64_t id = order.id;
    auto again = settleRefused(
        [id](const RiderStep &step) { return step.orderId == id && !isDutyAction(step.action); },
        RefusedFate::sendAgain);
    co_await again;
}

QCoro::Task<> RiderTracker::drop(RiderOrder order) {
    QPointer self(this);
    const std::int64_t id = order.id;
    auto dropping = settleRefused(
        [id](const RiderStep &step) { return step.orderId == id && !isDutyAction(step.action); },
        RefusedFate::drop);
    co_await dropping;
    if (!self || m_disposed) co_return;
    // Clearing the kept step does not bring back the order's earlier status, which was moved on
    // this phone. Only a fresh list from the service does that.
    auto reading = refresh();
    co_await reading;
}

QCoro::Task<> RiderTracker::retryDuty() {
    auto again = settleRefused([](const RiderStep &step) { return isDutyAction(step.action); },
                               RefusedFate::sendAgain);
    co_await again;
}

QCoro::Task<> RiderTracker::dropDuty() {
    auto dropping = settleRefused(
        [this](const RiderStep &step) {
            // Checked here as well as in the state, so a duty change that was not sent again first
            // is not dropped, whatever the view shows.
            return isDutyAction(step.action) && m_dutyRetried.contains(step.id);
        },
        RefusedFate::drop);
    co_await dropping;
}

QCoro::Task<> RiderTracker::settleRefused(std::function<bool(const RiderStep &)> picks, RefusedFate fate) {
    QPointer self(this);
    if (!riderId()) co_return;
    auto riderStepsTask = m_store.riderSteps(riderId());
    const auto steps = co_await riderStepsTask;
    if (!self || m_disposed) co_return;
    for (const RiderStep &step : steps) {
        // Only refused steps are settled. Those merely held back behind them stay kept and can go
        // up in the push at the end.
        if (!step.pushError || !picks(step)) continue;
        if (fate == RefusedFate::drop) {
            auto dropRiderStepTask = m_store.dropRiderStep(step.id);
            co_await dropRiderStepTask;
            if (!self || m_disposed) co_return;
            // The step is gone, so its id need not be remembered as retried any longer.
            m_dutyRetried.erase(step.id);
        } else {
            // A duty change sent again may be dropped when it is refused once more.
            if (isDutyAction(step.action)) m_dutyRetried.insert(step.id);
            auto retryRiderStepTask = m_store.retryRiderStep(step.id);
            co_await retryRiderStepTask;
            if (!self || m_disposed) co_return;
        }
    }
    // Needed for both fates: retried steps go out now, and after a drop the steps that were held
    // behind it are free to go.
    auto pushTask = push();
    co_await pushTask;
}
