/*
 * Settles kept sales in passes, one pass at a time. The timer, the link, the cart and the till all
 * lead to `settleSoon`, which starts `pass` or, with one under way, asks it for another round. A
 * pass reads the kept list, leaves what the cart carries, posts the rest in turn, and forgets each
 * sale whose outcome came back before telling the cashier. The members carry over what the next
 * trigger needs, and since the object or the registry can go during a wait, both are tested before
 * a sale is taken further.
 */
#include "features/pay_sheet/unknown_sales.h"

#include "core/json_values.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "core/posted_record.h"
#include "core/tavrilo_api.h"
#include "data/db/unknown_outcomes.h"
#include "domain/cart_controller.h"
#include "domain/menu.h"
#include "domain/menu_bundle.h"
#include "features/holds/till_orders.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QLoggingCategory>

#include <exception>
#include <vector>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcUnknownSales, "tavrilo.sale")

bool live(const QPointer<Registry> &registry) { return registry && !registry->isTornDown(); }

// The sale's amount as its payments add up.
double paidIn(const Json &body) {
    // Payments of 300 and 150.5 give 450.5. An amount that is no number adds nothing, and a body
    // without a payments list gives 0.
    double total = 0;
    const Json &payments = json_values::at(body, "payments");
    for (const Json &payment : payments.is_array() ? payments : Json::array()) {
        const Json &amount = json_values::at(payment, "amount");
        if (amount.is_number()) total += amount.get<double>();
    }
    return Money::round(total);
}

// The text "A-17" stays as it is and the number 1017 becomes "1017". Anything else gives an empty
// text, for which `savedSentence` leaves the order out.
QString orderNoIn(const Json &record) {
    const Json &number = json_values::at(record, "order_no");
    if (number.is_string()) return QString::fromStdString(number.get<std::string>());
    return number.is_number() ? QString::fromStdString(number.dump()) : QString();
}
} // namespace

UnknownSales::UnknownSales(Registry &registry) : m_registry(&registry) {
    // Single shot: `pass` arms it again at its end when something is left, so the wait counts from
    // there.
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryEvery);
    connect(&m_retry, &QTimer::timeout, this, &UnknownSales::settleSoon);
    connect(&registry.read(linkProvider), &LinkMonitor::onlineChanged, this, [this](bool online) {
        if (online) settleSoon();
    });
    connect(&registry.read(cartProvider), &CartController::stateChanged, this, &UnknownSales::cartMoved);
    TillOrders &orders = registry.read(tillOrdersProvider);
    // The signal also comes when the till turns busy. `busy` is tested first so that the flag
    // survives until the till is free, and the exchange then spends it on one pass.
    connect(&orders, &TillOrders::busyChanged, this, [this, &orders] {
        if (!orders.busy() && std::exchange(m_waitsForTill, false)) settleSoon();
    });
}

UnknownSales::~UnknownSales() { m_retry.stop(); }

QString UnknownSales::savedSentence(const QString &total, const QString &orderNo) {
    return u"The "_s + total + u" sale the service did not answer was saved"_s +
           (orderNo.isEmpty() ? u"."_s : u": order "_s + orderNo + u'.');
}

// `refusal` goes in as it is and needs its own full stop, as another sentence follows it.
QString UnknownSales::notSavedSentence(const QString &total, const QString &refusal) {
    return u"The "_s + total + u" sale the service did not answer was not saved: "_s + refusal +
           u" Charge it again if it is still owed."_s;
}

// Runs on every change of the cart, hence the early way out. One sale let go is enough, since a
// pass looks at all that are kept.
void UnknownSales::cartMoved() {
    if (m_carried.isEmpty() || !live(m_registry)) return;
    const CartController &cart = m_registry->read(cartProvider);
    for (const QString &uuid : std::as_const(m_carried))
        if (!cart.carries(uuid)) {
            settleSoon();
            return;
        }
}

// However many calls come during a pass, they add up to one more pass after it.
void UnknownSales::settleSoon() {
    if (m_running) {
        m_again = true;
        return;
    }
    pass();
}

QCoro::Task<> UnknownSales::pass() {
    QPointer self(this);
    // A copy of its own, because `m_registry` cannot be read once the object is gone.
    const QPointer<Registry> registry = m_registry;
    if (!live(registry)) co_return;
    // Set before the first wait, so that a call arriving during it finds the pass under way.
    m_running = true;
    m_retry.stop();
    int left = 0;
    QSet<QString> carried;
    try {
        auto reading = registry->read(unknownOutcomesProvider).allUnder(UnknownOutcomes::sales);
        const std::vector<UnknownOutcomes::Write> kept = co_await reading;
        for (const UnknownOutcomes::Write &sale : kept) {
            if (!self || !live(registry)) co_return;
            // A sale being saved or held meanwhile may be this one, under way or just held in the
            // outbox: settled once the till is free again, and only if still kept then.
            if (registry->read(tillOrdersProvider).busy()) {
                // Counting this sale is enough to arm the timer at the end, beside the wait for
                // the till.
                m_waitsForTill = true;
                ++left;
                break;
            }
            if (registry->read(cartProvider).carries(sale.clientUuid)) {
                carried.insert(sale.clientUuid);
                ++left;
                continue;
            }
            // The list was read before the earlier sales were posted, so this one may have been
            // settled since; it is looked up again right before it goes.
            auto finding =
                registry->read(unknownOutcomesProvider).find(UnknownOutcomes::sale(sale.clientUuid));
            const bool stillKept = (co_await finding).has_value();
            if (!self || !live(registry)) co_return;
            if (!stillKept) continue;
            auto posting = posted_record::post(registry->read(apiProvider), u"orders"_s, sale.body);
            const posted_record::Posted posted = co_await posting;
            if (!self || !live(registry)) co_return;
            const std::shared_ptr<const Menu> menu = registry->read(menuProvider).value();
            const QString total = Money::format(paidIn(sale.body), menu ? menu->currencySymbol : u"Rs"_s);
            std::optional<QString> told;
            NoticeTone tone = NoticeTone::success;
            // An answer holding a record means saved, and a failure that refuses the record means
            // not saved. Anything else, an answer without a record included, leaves `told` empty
            // and the key kept for a later pass.
            if (posted.answer) {
                if (const std::optional<Json> record = posted_record::recordOf(*posted.answer))
                    told = savedSentence(total, orderNoIn(*record));
            } else if (posted.failure && posted_record::refusesTheRecord(*posted.failure)) {
                told = notSavedSentence(total, posted.failure->message);
                tone = NoticeTone::warning;
            }
            if (!told) {
                ++left;
                continue;
            }
            // Forgotten first, told second: if forgetting throws, no notice has been shown, and
            // the next pass gets to tell it.
            auto forgetting =
                registry->read(unknownOutcomesProvider).forget(UnknownOutcomes::sale(sale.clientUuid));
            co_await forgetting;
            if (!self || !live(registry)) co_return;
            registry->read(noticeMessengerProvider).showNotice(*told, tone);
        }
    } catch (const std::exception &error) {
        // Read or written again on the next pass; the kept keys stay as they are.
        qCWarning(lcUnknownSales) << "a sale of unknown outcome could not be settled:" << error.what();
        ++left;
    }
    if (!self) co_return;
    m_running = false;
    m_carried = carried;
    // `m_running` has to be false by now, or `settleSoon` would just set `m_again` once more.
    // `passEnded` is left to the pass that follows.
    if (std::exchange(m_again, false)) {
        settleSoon();
        co_return;
    }
    if (left > 0) m_retry.start();
    emit passEnded(left);
}
