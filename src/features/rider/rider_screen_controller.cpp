/*
 * Turns the rider tracker's state into texts and maps that a view can bind to, and starts the
 * tracker's coroutines when the view calls an invokable. The getters read the live state afresh,
 * and one signal, raised by the tracker, by the link monitor or during a sign-out, tells the view
 * to read them all again. Actions come in as id text, are looked up in the current lists and run
 * detached, so their outcome returns through the state and not as a result. Where the rider must
 * decide first, a signal carries the question out and the view's answer resumes the flow.
 */
#include "features/rider/rider_screen_controller.h"

#include "core/json_values.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "core/registry.h"
#include "features/auth/auth_service.h"
#include "features/rider/rider_tracker.h"
#include "platform/rider_device.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
Q_LOGGING_CATEGORY(lcRiderScreen, "tavrilo.rider.screen")

QCoro::Task<> runDetached(QCoro::Task<> task) {
    // Nothing awaits the detached task, so an exception leaving here would have no caller to
    // reach. It is logged instead, and the rider sees nothing of it.
    try {
        co_await task;
    } catch (const std::exception &failure) {
        qCWarning(lcRiderScreen) << "a rider action failed:" << failure.what();
    }
}

// A status that is not listed is shown as it came, and badgeTone() gives it the neutral tone, so a
// new status from the service still yields a readable card.
QString badgeText(const QString &status) {
    if (status == u"pending") return u"Waiting"_s;
    if (status == u"assigned") return u"Yours"_s;
    if (status == u"out") return u"On the way"_s;
    if (status == u"delivered") return u"Delivered"_s;
    if (status == u"failed") return u"Not delivered"_s;
    return status;
}

QString badgeTone(const QString &status) {
    if (status == u"assigned") return u"info"_s;
    if (status == u"out") return u"warning"_s;
    if (status == u"delivered") return u"success"_s;
    if (status == u"failed") return u"danger"_s;
    return u"neutral"_s;
}

// Quantity 2 of "Soup" in the variant "Large" reads "2 × Soup — Large". The variant "Regular" is
// left out, and the match is exact, so "regular" would be shown.
QString itemLine(const RiderItem &item) {
    QString line = riderQuantityText(item.quantity) + u" × "_s + item.name;
    if (item.variantName && *item.variantName != u"Regular") line += u" — "_s + *item.variantName;
    return line;
}

// Turns a missing text into an empty one, so the maps handed to the view hold a string for it
// either way. It does not check that the text has content.
QString nonEmpty(const std::optional<QString> &text) { return text.value_or(QString()); }

} // namespace

// Every key is set on every path, so a binding finds a value whichever kind of order it gets.
// `mayClaim` matters only for an order with `waiting` set; for the others it is ignored.
QVariantMap riderCardOf(const RiderOrder &order, bool mayClaim) {
    QVariantMap card;
    card[u"id"_s] = json_values::idText(order.id);
    card[u"orderNo"_s] = order.orderNo;
    card[u"status"_s] = order.status;
    card[u"badge"_s] = badgeText(order.status);
    card[u"badgeTone"_s] = badgeTone(order.status);
    QString promised;
    // A delay counts from one full minute: 0 or a negative figure is not late. The flag does not
    // depend on a promised time, but the "min late" text is added only when there is one to add it
    // to.
    const bool late = order.lateMinutes && *order.lateMinutes >= 1;
    if (order.promisedAt) {
        promised = u"Promised by "_s + riderClock(*order.promisedAt);
        if (late) promised += u" · %1 min late"_s.arg(*order.lateMinutes);
    }
    card[u"promised"_s] = promised;
    card[u"late"_s] = late;
    card[u"customer"_s] = order.customerName.value_or(u"Customer"_s);
    card[u"address"_s] = nonEmpty(order.address);
    card[u"area"_s] = nonEmpty(order.areaLabel);
    card[u"notes"_s] = nonEmpty(order.notes);
    // Cash is the only case that shows an amount. Any other value, an unknown one included, ends
    // in "Collect nothing", and an unknown one is labelled "Already paid".
    if (order.collectHow == u"cash") {
        card[u"collectLabel"_s] = u"Collect in cash"_s;
        card[u"collectFigure"_s] = Money::format(order.collectAmount);
        card[u"collectNothing"_s] = false;
    } else {
        card[u"collectLabel"_s] = order.collectHow == u"paid_online"  ? u"Paid online"_s
                                  : order.collectHow == u"on_account" ? u"On the customer's account"_s
                                                                      : u"Already paid"_s;
        card[u"collectFigure"_s] = u"Collect nothing"_s;
        card[u"collectNothing"_s] = true;
    }
    QVariantList items;
    for (const RiderItem &item : order.items) {
        // Options come first and components after them, in one list, so the view needs no second
        // block for them.
        QStringList details = item.options;
        details.append(item.components);
        items.append(QVariantMap{
            {u"line"_s, itemLine(item)}, {u"details"_s, details}, {u"notes"_s, nonEmpty(item.notes)}});
    }
    card[u"items"_s] = items;
    card[u"error"_s] = nonEmpty(order.error);
    card[u"pending"_s] = order.pending.has_value();
    card[u"hasPhone"_s] = order.customerPhone.has_value();
    card[u"hasAddress"_s] = !nonEmpty(order.address).isEmpty();
    card[u"isOut"_s] = order.isOut();
    QString next;
    if (order.waiting)
        next = mayClaim ? u"claim"_s : QString();
    else if (order.error)
        next = QString();
    else if (order.isAssigned())
        next = u"out"_s;
    else if (order.isOut())
        next = u"delivered"_s;
    // The order of the tests decides. An open order can only be claimed, whatever its status;
    // after that an error hides the next step until a retry or a drop clears it. An assigned order
    // with a refused step therefore offers nothing, and offers "out" again once the error is gone.
    card[u"next"_s] = next;
    card[u"doneLine"_s] = order.orderNo + u" · "_s + nonEmpty(order.customerName);
    return card;
}

// Needs a current registry before the object is created, because the pointer is dereferenced at
// once. This is the form QML can use, since it builds elements without arguments.
RiderScreenController::RiderScreenController(QObject *parent)
    : RiderScreenController(*Registry::currentOrNull(), parent) {}

// The device and the link are kept as plain pointers, so what the registry hands out must outlive
// the controller. The registry itself is held weakly and checked before later use.
RiderScreenController::RiderScreenController(Registry &registry, QObject *parent)
    : QObject(parent), m_registry(&registry), m_tracker(std::make_unique<RiderTracker>(registry)),
      m_device(&registry.read(riderDeviceProvider)), m_link(&registry.read(linkProvider)) {
    connect(m_tracker.get(), &RiderTracker::stateChanged, this, &RiderScreenController::stateChanged);
    // signalNotice() depends on the link as well as on the tracker, so a change of the link alone
    // must make the view read again.
    connect(m_link, &LinkMonitor::onlineChanged, this, &RiderScreenController::stateChanged);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // While the app was in the background the rider may have changed the location permission
        // in the system settings, and lists may have aged. With `this` as context the connection
        // ends together with the controller.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) runDetached(foreground());
        });
    }
}

// The tracker's own destructor disposes it too, and a second call returns at once. Doing it here
// means no more state is published while the controller's members are being destroyed.
RiderScreenController::~RiderScreenController() {
    // Tracking stops with the screen.
    m_tracker->dispose();
}

// A reference to the tracker's live state, not a copy: the next publish changes what it shows, so
// a value needed after a co_await has to be copied first.
const RiderState &RiderScreenController::state() const { return m_tracker->state(); }

QString RiderScreenController::title() const {
    return state().profile ? state().profile->riderName : u"Deliveries"_s;
}
bool RiderScreenController::hasProfile() const { return state().profile.has_value(); }
bool RiderScreenController::loading() const { return state().loading; }
// The tracker is not busy while it sends kept work for a sign-out, so the controller adds its own
// flag to cover that time.
bool RiderScreenController::busy() const { return state().busy || m_signingOut; }
// Falls back to the set-up sentence when there is no error, so it has text even after a good load.
// To test whether something failed, use error(), which is then empty.
QString RiderScreenController::loadError() const { return state().error.value_or(notSetUp); }
QString RiderScreenController::error() const { return nonEmpty(state().error); }
QString RiderScreenController::notice() const { return nonEmpty(state().notice); }

QString RiderScreenController::signalNotice() const {
    const bool offline = !m_link->online();
    // The notice shows for either of two reasons: the link is down now, or the list came from the
    // stored copy. With the link back but `readAt` still set it stays until a refresh brings a
    // live list and clears the time.
    if (!offline && !state().readAt) return {};
    QStringList parts{u"No signal."_s};
    if (state().readAt) parts << u"This is the list as it was at "_s + riderClock(*state().readAt) + u'.';
    parts << u"What you mark here is kept on this phone and goes up when there is a line."_s;
    return parts.join(u' ');
}

// Without a profile the rider counts as off duty, which also keeps open orders from being offered
// for claiming.
bool RiderScreenController::onDuty() const { return state().profile && state().profile->onDuty; }

QString RiderScreenController::dutyHeading() const {
    if (!state().profile) return {};
    QStringList parts;
    if (state().profile->branchLabel) parts << *state().profile->branchLabel;
    if (state().profile->code) parts << *state().profile->code;
    return parts.join(u" · "_s);
}

QString RiderScreenController::dutyStatus() const {
    if (!onDuty()) return u"Off duty. Your location is not shared."_s;
    // A computer has no position to give: said once, rather than a search that never ends.
    if (!m_device->supported())
        return u"On duty. This computer cannot tell where it is, so the shop does not see your position."_s;
    if (!state().lastFixAt) return u"On duty. Finding your position…"_s;
    // onDuty() returned true above, so the profile is there. If it has no start time, the last fix
    // stands in for it: a last fix at 11:40 then gives 11:40 in both places.
    const UtcTime since = state().profile->startedAt.value_or(*state().lastFixAt);
    return u"On duty since "_s + riderClock(since) + u". Last position "_s + riderClock(*state().lastFixAt) +
           (state().permission == LocationPermission::coarse ? u" (approximate)"_s : QString()) + u'.';
}

// With 2 steps and 5 positions kept it reads "2 step(s) and 5 position(s) waiting to go up."; a
// count of zero leaves its part out, and two zeros give no line.
QString RiderScreenController::waitingLine() const {
    QStringList parts;
    if (state().waitingSteps > 0) parts << u"%1 step(s)"_s.arg(state().waitingSteps);
    if (state().waitingPings > 0) parts << u"%1 position(s)"_s.arg(state().waitingPings);
    if (parts.isEmpty()) return {};
    return parts.join(u" and "_s) + u" waiting to go up."_s;
}

// Only a device that can share a position has a setting to switch it on.
bool RiderScreenController::locationOff() const {
    return m_device->supported() && state().permission == LocationPermission::denied;
}
QString RiderScreenController::dutyError() const { return nonEmpty(state().dutyError); }
bool RiderScreenController::dutyMayDrop() const { return state().dutyMayDrop; }

QVariantList RiderScreenController::activeOrders() const {
    QVariantList cards;
    for (const RiderOrder &order : state().orders)
        if (!order.isDone()) cards.append(riderCardOf(order, false));
    return cards;
}

QVariantList RiderScreenController::waitingOrders() const {
    QVariantList cards;
    // Open orders are listed off duty too, but then their cards carry no "claim" as the next step.
    for (const RiderOrder &order : state().waiting)
        cards.append(riderCardOf(order, onDuty()));
    return cards;
}

QVariantList RiderScreenController::finishedOrders() const {
    QVariantList rows;
    const std::vector<RiderOrder> &orders = state().orders;
    // Walks the tracker's list from its end, so the order that stands last there is the first row
    // here.
    for (auto order = orders.rbegin(); order != orders.rend(); ++order)
        if (order->isDone()) rows.append(riderCardOf(*order, false));
    return rows;
}

QString RiderScreenController::emptyText() const {
    // Finished orders do not count: a rider with three delivered orders and no others is still
    // told that there is nothing to carry.
    const bool active = std::ranges::any_of(state().orders, [](const RiderOrder &o) { return !o.isDone(); });
    if (active || !state().waiting.empty()) return {};
    return onDuty() ? u"Nothing to carry right now. New orders appear here as the branch gives them to you."_s
                    : u"Start duty to be given deliveries."_s;
}

std::optional<RiderOrder> RiderScreenController::orderById(qint64 orderId) const {
    // The rider's own orders are searched before the open ones. The result is a copy, because the
    // tracker can replace both lists while an action on the order is still running.
    for (const auto *list : {&state().orders, &state().waiting})
        for (const RiderOrder &order : *list)
            if (order.id == orderId) return order;
    return std::nullopt;
}

std::optional<RiderOrder> RiderScreenController::orderById(const QString &orderId) const {
    const std::optional<std::int64_t> id = json_values::wholeId(orderId);
    return id ? orderById(*id) : std::nullopt;
}

void RiderScreenController::snack(const QString &message) {
    // A detached call can end after the registry was torn down, and then there is no messenger to
    // ask and the message is dropped.
    if (m_registry && !m_registry->isTornDown())
        m_registry->read(noticeMessengerProvider).showNotice(message, NoticeTone::info, 4s);
}

void RiderScreenController::load() { runDetached(m_tracker->load()); }
void RiderScreenController::startDuty() { runDetached(m_tracker->startDuty()); }

void RiderScreenController::requestEndDuty() {
    // Only an order that is out calls for a question. answer() goes to the tracker directly and
    // does not come back through here, so the rider is not asked twice.
    if (state().hasOrderOut()) {
        emit questionAsked(u"end-duty"_s, u"End duty?"_s,
                           u"You still have an order out. The shop will stop seeing where you are."_s,
                           u"Not now"_s, u"End duty"_s);
        return;
    }
    runDetached(m_tracker->endDuty());
}

void RiderScreenController::requestSignOut() {
    // A second tap during a running sign-out is ignored; the flag is set before that coroutine
    // first waits.
    if (m_signingOut) return;
    if (onDuty()) {
        // A computer that cannot tell where it is shares no location to stop.
        const bool sharing = m_device->supported();
        // Two facts choose among four texts: whether an order is still out, and whether this
        // device shares a position that the sign-out would stop.
        const QString text =
            state().hasOrderOut()
                ? (sharing ? u"You still have an order out. Your location stops being shared "
                             u"the moment you sign out."_s
                           : u"You still have an order out. You go off duty the moment you "
                             u"sign out."_s)
                : (sharing ? u"Your location stops being shared."_s : u"You go off duty as you sign out."_s);
        emit questionAsked(u"sign-out"_s, u"End duty and sign out?"_s, text, u"Not now"_s, u"End duty"_s);
        return;
    }
    runDetached(signOut(false, false));
}

void RiderScreenController::claim(const QString &orderId) {
    if (const auto order = orderById(orderId)) runDetached(m_tracker->claim(*order));
}

void RiderScreenController::goOut(const QString &orderId) {
    if (const auto order = orderById(orderId)) runDetached(m_tracker->goOut(*order));
}

void RiderScreenController::requestDelivered(const QString &orderId) {
    const auto order = orderById(orderId);
    if (!order) return;
    if (!m_tracker->offersToSavePin(*order)) {
        runDetached(m_tracker->delivered(*order, false));
        return;
    }
    // The question carries no order, so answer() needs the id from here. Keeping the id and not
    // the order means the answer acts on the order as it is by then.
    m_askedFor = order->id;
    const bool pinned = order->currentPin.has_value();
    const QString text =
        pinned ? u"This address is pinned somewhere else. Move it to where you are standing? Say no if you "
                 u"handed "
                 u"it over somewhere else."_s
               : u"The next rider to "_s + (order->address ? *order->address : u"this address"_s) +
                     u" will be taken straight here. Say no if you handed it over somewhere else, like a "
                     u"neighbour's gate."_s;
    emit questionAsked(u"save-pin"_s, pinned ? u"Move the pin here?"_s : u"Save this spot?"_s, text, u"No"_s,
                       u"Save this spot"_s);
}

void RiderScreenController::requestFailed(const QString &orderId) {
    const auto order = orderById(orderId);
    if (!order || !state().profile) return;
    if (state().profile->failureReasons.empty()) {
        m_tracker->dismiss();
        return;
    }
    QVariantList reasons;
    for (const FailureReason &reason : state().profile->failureReasons)
        reasons.append(QVariantMap{{u"id"_s, json_values::idText(reason.id)}, {u"name"_s, reason.name}});
    // The order id goes out with the signal and comes back to chooseReason(), so nothing has to be
    // remembered here while the sheet is open.
    emit reasonsAsked(orderId, u"Why did "_s + order->orderNo + u" come back?"_s, reasons);
}

void RiderScreenController::chooseReason(const QString &orderId, const QString &reasonText) {
    const auto order = orderById(orderId);
    const std::optional<std::int64_t> reasonId = json_values::wholeId(reasonText);
    if (!order || !reasonId || !state().profile) return;
    // The reason is looked up again in the profile and passed on whole, because a step that has to
    // be kept is stored with the reason's name as well as its id.
    for (const FailureReason &reason : state().profile->failureReasons)
        if (reason.id == *reasonId) {
            runDetached(m_tracker->failed(*order, reason));
            return;
        }
}

void RiderScreenController::retry(const QString &orderId) {
    if (const auto order = orderById(orderId)) runDetached(m_tracker->retry(*order));
}

void RiderScreenController::drop(const QString &orderId) {
    if (const auto order = orderById(orderId)) runDetached(m_tracker->drop(*order));
}

void RiderScreenController::retryDuty() { runDetached(m_tracker->retryDuty()); }
void RiderScreenController::dropDuty() { runDetached(m_tracker->dropDuty()); }

void RiderScreenController::call(const QString &orderId) {
    const auto order = orderById(orderId);
    if (!order) return;
    const QString phone = order->customerPhone.value_or(QString());
    // A number made only of spaces counts as none. The number is handed on untrimmed.
    if (phone.trimmed().isEmpty()) return;
    runDetached(dial(phone));
}

void RiderScreenController::navigate(const QString &orderId) {
    const auto order = orderById(orderId);
    if (!order) return;
    QStringList parts;
    if (order->address && !order->address->isEmpty()) parts << *order->address;
    if (order->areaLabel && !order->areaLabel->isEmpty()) parts << *order->areaLabel;
    // Address and area become one text such as "12 Mill Lane, Old Town". If both are missing the
    // text is empty, and only the drop point, if there is one, can guide the map.
    runDetached(openMap(parts.join(u", "_s), order->drop));
}

void RiderScreenController::openSettings() { runDetached(m_device->openSettings()); }
void RiderScreenController::pullToRefresh() { runDetached(pullAndRefresh()); }

void RiderScreenController::answer(const QString &question, bool yes) {
    if (question == u"end-duty") {
        if (yes) runDetached(m_tracker->endDuty());
    } else if (question == u"sign-out") {
        if (yes) runDetached(signOut(true, false));
    } else if (question == u"sign-out-anyway") {
        if (yes) runDetached(signOut(false, true));
    } else if (question == u"save-pin") {
        // Here "no" is an answer that acts too: the order is delivered either way, and `yes` only
        // decides about the pin. For the other questions "no" changes nothing.
        if (const auto order = orderById(m_askedFor)) runDetached(m_tracker->delivered(*order, yes));
    }
}

QCoro::Task<> RiderScreenController::dial(QString phone) {
    // The controller can be destroyed while a coroutine waits. The weak pointer tells afterwards,
    // and no member may be touched once it is null.
    QPointer self(this);
    auto dialTask = m_device->dial(phone);
    const bool opened = co_await dialTask;
    if (!self || opened) co_return;
    snack(u"Call "_s + phone + u" from your phone."_s);
}

QCoro::Task<> RiderScreenController::openMap(QString address, std::optional<GeoPoint> drop) {
    QPointer self(this);
    // Latitude and longitude are passed together or both left out, since they come from the same
    // optional point.
    auto navigateTask = m_device->navigate(address, drop ? std::optional(drop->lat) : std::nullopt,
                                           drop ? std::optional(drop->lng) : std::nullopt);
    const bool opened = co_await navigateTask;
    if (!self || opened) co_return;
    snack(u"No map app could be opened on this phone."_s);
}

QCoro::Task<> RiderScreenController::foreground() {
    QPointer self(this);
    auto readPermissionTask = m_tracker->readPermission();
    co_await readPermissionTask;
    if (!self) co_return;
    auto pullAndRefreshTask = pullAndRefresh();
    co_await pullAndRefreshTask;
}

QCoro::Task<> RiderScreenController::pullAndRefresh() {
    QPointer self(this);
    // Kept steps go first, so that the list fetched next can already include them.
    auto pushTask = m_tracker->push();
    co_await pushTask;
    if (!self) co_return;
    auto refreshTask = m_tracker->refresh();
    co_await refreshTask;
}

QCoro::Task<> RiderScreenController::signOut(bool endDutyFirst, bool anyway) {
    QPointer self(this);
    QPointer<Registry> registry = m_registry;
    m_signingOut = true;
    emit stateChanged();
    if (endDutyFirst) {
        // Duty ends before kept work is sent: if this change cannot reach the service it is kept
        // as well, and the sending below then tries it again.
        auto endDutyTask = m_tracker->endDuty();
        co_await endDutyTask;
        if (!self) co_return;
    }
    if (!anyway) {
        // What this rider kept goes up while the session is still theirs.
        auto sending = m_tracker->sendKeptWithin(keptSendBound);
        const bool clean = co_await sending;
        if (!self) co_return;
        if (!clean) {
            // The flag is cleared before asking, so that a rider who stays can start again. "Sign
            // out anyway" comes back with `endDutyFirst` false, because duty has been dealt with
            // by then.
            m_signingOut = false;
            emit stateChanged();
            emit questionAsked(u"sign-out-anyway"_s, u"Sign out anyway?"_s, keptOnPhone, u"Stay signed in"_s,
                               u"Sign out anyway"_s);
            co_return;
        }
    }
    // Nothing more goes up from here: the next session may be someone else's.
    m_tracker->holdUploads(true);
    bool done = false;
    try {
        // Tells the service when it can be reached and forgets the stored sign-in either way.
        if (registry && !registry->isTornDown()) {
            auto ending = registry->read(authServiceProvider).signOut();
            co_await ending;
        }
        done = true;
    } catch (const std::exception &failure) {
        qCWarning(lcRiderScreen) << "signing out did not finish:" << failure.what();
    }
    if (!self) co_return;
    if (done) {
        try {
            // The stored copies go only after the sign-out succeeded; a rider who stays signed in
            // still needs them without a signal. A failure here is logged and does not undo the
            // sign-out.
            auto forgetting = m_tracker->forgetReads();
            co_await forgetting;
        } catch (const std::exception &failure) {
            qCWarning(lcRiderScreen) << "the rider's copies could not be forgotten:" << failure.what();
        }
        if (!self) co_return;
    }
    m_signingOut = false;
    emit stateChanged();
    if (!done) {
        // The sign-in is still stored: the screen stays rather than pretend the phone is free.
        m_tracker->holdUploads(false);
        snack(signOutUnfinished);
        co_return;
    }
    // Comes last: no member is used after it, so a listener may take the screen down in response.
    emit signedOut();
}
