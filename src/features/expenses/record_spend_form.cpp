/*
 * Gathers a spend on a form, checks it and hands it to SpendService. What QML shows, apart from
 * the currency symbol, is read out of one State, which the methods copy, change and put back
 * through publish(). start() has to run first, since record() does nothing while loading is still
 * true. record() checks the inputs and marks the form as saving, then send() carries on as a
 * coroutine that may first wait for a drawer to be opened. Both coroutines check that the form
 * still exists after a wait, before they touch its state.
 */
#include "features/expenses/record_spend_form.h"

#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "domain/kept_bundle.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/open_shift_sheet.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QVariantMap>

#include <exception>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

Q_LOGGING_CATEGORY(lcRecordSpend, "tavrilo.expenses.record")

// A blank input leaves its key out; any other is sent trimmed.
void putTrimmed(Json &body, const char *key, const QString &typed) {
    const QString trimmed = typed.trimmed();
    if (!trimmed.isEmpty()) body[key] = trimmed.toStdString();
}

} // namespace

RecordSpendForm::RecordSpendForm(QObject *parent) : QObject(parent), m_registry(Registry::currentOrNull()) {}

// Null once the registry is destroyed or torn down. Either can happen while a coroutine is
// suspended, so a pointer taken before a co_await is asked for again after it.
Registry *RecordSpendForm::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

// The whole state is swapped before the one signal goes out, so QML bindings never read a
// half-made change.
void RecordSpendForm::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

bool RecordSpendForm::online() const {
    Registry *r = registry();
    return r && r->read(linkProvider).online();
}

void RecordSpendForm::setAmount(const QString &text) {
    // An equal text returns early, so an input bound both ways does not set off another signal by
    // writing its own value back. The other three setters do the same.
    if (text == m_state.amount) return;
    State next = m_state;
    next.amount = text;
    publish(std::move(next));
}

void RecordSpendForm::setPayee(const QString &text) {
    if (text == m_state.payee) return;
    State next = m_state;
    next.payee = text;
    publish(std::move(next));
}

void RecordSpendForm::setReference(const QString &text) {
    if (text == m_state.reference) return;
    State next = m_state;
    next.reference = text;
    publish(std::move(next));
}

void RecordSpendForm::setNote(const QString &text) {
    if (text == m_state.note) return;
    State next = m_state;
    next.note = text;
    publish(std::move(next));
}

QString RecordSpendForm::symbol() const {
    Registry *r = registry();
    const auto menu = r ? r->read(menuProvider).value() : nullptr;
    return menu ? menu->currencySymbol : u"Rs"_s;
}

// With no head chosen the optional equals no id, so no line is marked selected.
QVariantList RecordSpendForm::heads() const {
    QVariantList out;
    for (const SpendCategory &head : m_state.heads)
        out.append(QVariantMap{{u"id"_s, json_values::idText(head.id)},
                               {u"name"_s, head.name},
                               {u"selected"_s, m_state.head == head.id}});
    return out;
}

QVariantList RecordSpendForm::piles() const {
    QVariantList out;
    if (m_state.piles.size() < 2) return out;
    for (const SpendPile &pile : m_state.piles)
        out.append(QVariantMap{
            {u"value"_s, pile.value}, {u"label"_s, pile.label}, {u"selected"_s, m_state.pile == pile.value}});
    return out;
}

QString RecordSpendForm::pileLine() const {
    if (m_state.piles.size() != 1) return {};
    return u"Out of the "_s + m_state.piles.front().label.toLower() + u'.';
}

QString RecordSpendForm::drawerLine() const {
    // No place chosen reads the same as the till.
    if (!m_state.pile || *m_state.pile == Spend::tillValue)
        return u"The drawer will be expected to be short by exactly this much."_s;
    return u"The drawer will not be short by it: this does not come out of the till."_s;
}

double RecordSpendForm::amountOf(const QString &typed) {
    bool ok = false;
    // The C locale makes "12.50" read as 12.5 whatever language the till runs in. Text such as
    // "abc" fails to parse and gives 0.
    const double value = QLocale::c().toDouble(typed.trimmed(), &ok);
    return ok && Money::isAmount(value) ? value : 0;
}

void RecordSpendForm::start() {
    if (m_started) return;
    // Set before the registry is looked at, so a second call does nothing even when the first
    // found no registry.
    m_started = true;
    Registry *r = registry();
    if (!r) return;
    if (online()) {
        // The coroutine runs on after its Task goes out of scope; it is not awaited here.
        auto loading = loadChoices();
        return;
    }
    auto held = r->read(bundleProvider).value();
    // The kept bundle is only a fallback for when no current one is loaded. Both may be null, and
    // offlineChoices() still has to return at least one place, because front() is taken below.
    if (!held) held = r->read(keptBundleProvider).value();
    const SpendChoices choices = SpendService::offlineChoices(held.get());
    State next = m_state;
    next.heads = choices.heads;
    next.piles = choices.piles;
    next.pile = choices.piles.front().value;
    next.loading = false;
    publish(std::move(next));
}

QCoro::Task<> RecordSpendForm::loadChoices() {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    SpendService &spends = r->read(spendServiceProvider);
    std::optional<SpendChoices> choices;
    std::optional<QString> error;
    try {
        auto asking = spends.choices();
        choices = co_await asking;
    } catch (const ApiFailure &failure) {
        error = failureSentence(failure, unreadableMessage, {.doing = "reading the expense choices"});
    } catch (const std::exception &e) {
        qCWarning(lcRecordSpend) << "the expense choices could not be read:" << e.what();
        error = unreadableMessage;
    }
    if (!self || !registry()) co_return;
    // Copied after the wait, not before it, so that anything typed while the service was answering
    // is kept.
    State next = m_state;
    next.loading = false;
    next.error = error;
    // After a failure the heads and places stay as they were, and only the error and the end of
    // loading are published.
    if (choices) {
        next.heads = choices->heads;
        next.piles = choices->piles;
        if (!next.piles.empty()) next.pile = next.piles.front().value;
    }
    publish(std::move(next));
}

void RecordSpendForm::chooseHead(const QString &id) {
    const std::optional<std::int64_t> head = json_values::wholeId(id);
    // Choices are frozen while saving, because body() reads them only after the drawer gate, well
    // after record() checked them.
    if (!head || m_state.saving || m_state.head == *head) return;
    State next = m_state;
    next.head = *head;
    publish(std::move(next));
}

void RecordSpendForm::choosePile(const QString &value) {
    if (m_state.saving || m_state.pile == value) return;
    State next = m_state;
    next.pile = value;
    publish(std::move(next));
}

Json RecordSpendForm::body() const {
    Json body = Json::object();
    body["expense_category_id"] = m_state.head.value_or(0);
    // Goes out as null when no place is chosen or none was on offer, whereas a missing drawer
    // leaves its key out altogether.
    body["paid_from"] = m_state.pile && !m_state.piles.empty() ? Json(m_state.pile->toStdString()) : Json();
    body["amount"] = amountOf(m_state.amount);
    putTrimmed(body, "payee", m_state.payee);
    putTrimmed(body, "reference", m_state.reference);
    putTrimmed(body, "notes", m_state.note);
    Registry *r = registry();
    if (r) {
        if (const std::optional<LocalShift> &drawer = r->read(currentShiftProvider).state())
            body["shift_client_uuid"] = drawer->clientUuid.toStdString();
    }
    return body;
}

void RecordSpendForm::record(QQuickItem *over) {
    if (m_state.loading || m_state.saving) return;
    Registry *r = registry();
    if (!r) return;
    const std::optional<TerminalInfo> &terminal = r->read(terminalProvider).terminal();
    // An unknown terminal counts as branch 0, which the first check refuses.
    const std::int64_t branchId = terminal ? terminal->branchId : 0;
    std::optional<QString> refusal;
    // Only the first failing check is reported: with amount "abc" and no head chosen, the message
    // is about the amount.
    if (branchId <= 0)
        refusal = noBranchMessage;
    else if (!Money::isPayable(amountOf(m_state.amount)))
        refusal = nothingMessage;
    else if (!m_state.head)
        refusal = noHeadMessage;
    State next = m_state;
    if (refusal) {
        next.error = refusal;
        publish(std::move(next));
        return;
    }
    std::optional<QString> categoryName;
    for (const SpendCategory &head : m_state.heads)
        if (head.id == *m_state.head) categoryName = head.name;
    // Published before send() starts, so a second tap during the wait stops at the guard at the
    // top.
    next.saving = true;
    next.error.reset();
    publish(std::move(next));
    auto sending = send(QPointer<QQuickItem>(over), branchId, categoryName);
}

QCoro::Task<> RecordSpendForm::send(QPointer<QQuickItem> over, std::int64_t branchId,
                                    std::optional<QString> categoryName) {
    QPointer self(this);
    // Only cash from the till needs an open drawer; a spend from another place skips the gate.
    if (m_state.pile == Spend::tillValue) {
        auto gating = drawerReadyOver(over);
        const bool ready = co_await gating;
        if (!self) co_return;
        // No drawer was opened, so nothing is recorded. The form becomes usable again with its
        // inputs intact and no error.
        if (!ready) {
            State next = m_state;
            next.saving = false;
            publish(std::move(next));
            co_return;
        }
    }
    Registry *r = registry();
    if (!r) co_return;
    SpendService &spends = r->read(spendServiceProvider);
    std::optional<QString> error;
    try {
        // The drawer is read now: the gate may just have opened it.
        auto recording = spends.record(body(), branchId, std::move(categoryName), online());
        co_await recording;
    } catch (const ApiFailure &failure) {
        error = failureSentence(failure, notKeptMessage, {.doing = "recording a spend"});
    } catch (const std::exception &e) {
        qCWarning(lcRecordSpend) << "a spend could not be kept:" << e.what();
        error = notKeptMessage;
    }
    if (!self) co_return;
    State next = m_state;
    next.saving = false;
    next.error = error;
    publish(std::move(next));
    // Comes last, once saving is off. After a failure the signal is held back and the inputs stay
    // for another try.
    if (!error) emit recorded();
}
