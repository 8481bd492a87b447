/*
 * Holds what the open-drawer form shows and runs its two waits: the look-up of a drawer already
 * open and the opening of a new one. Changes to the form's state are made on a copy and handed to
 * publish, which swaps it in and emits the one signal the properties share. Opening and carrying
 * on both end by setting m_done and emitting opened(), after which a late look-up is ignored. Each
 * coroutine watches the form through a QPointer, because the form can be closed while it waits.
 */
#include "features/shifts/open_shift_form.h"

#include "core/date_time.h"
#include "core/failure_sentence.h"
#include "core/money.h"
#include "domain/terminal_notifier.h"
#include "features/shifts/current_shift.h"

#include <QLocale>
#include <QVariantMap>

#include <exception>

OpenShiftForm::OpenShiftForm(QObject *parent) : QObject(parent), m_registry(Registry::currentOrNull()) {
    // The subtitle, the sheet title and the facts are worked out from the terminal, so a change of
    // terminal has to reach the view as a change of this form.
    if (Registry *r = registry())
        connect(&r->read(terminalProvider), &TerminalNotifier::stateChanged, this,
                &OpenShiftForm::stateChanged);
}

Registry *OpenShiftForm::registry() const {
    // Null once the registry is gone or torn down; callers ask again each time and do not keep the
    // pointer across calls.
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

std::optional<TerminalInfo> OpenShiftForm::terminal() const {
    Registry *r = registry();
    return r ? r->read(terminalProvider).terminal() : std::nullopt;
}

void OpenShiftForm::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

void OpenShiftForm::setCashierName(const QString &name) {
    // Setting the same name again emits nothing, which keeps a two-way binding from going round in
    // circles.
    if (name == m_cashierName) return;
    m_cashierName = name;
    emit stateChanged();
}

void OpenShiftForm::setAmount(const QString &amount) {
    if (amount == m_state.amount) return;
    State next = m_state;
    next.amount = amount;
    publish(std::move(next));
}

QString OpenShiftForm::subtitle() const {
    const auto till = terminal();
    if (!till) return QStringLiteral("Count what is in the till before the first sale.");
    return till->name + QStringLiteral(" · count what is in the till before the first sale.");
}

QString OpenShiftForm::sheetTitle() const {
    const auto till = terminal();
    return till ? QStringLiteral("Open the drawer · ") + till->name : QStringLiteral("Open the drawer");
}

// Branch and cashier are left out when empty; on an unpaired till with nobody signed in the list
// is empty.
QVariantList OpenShiftForm::facts() const {
    QVariantList out;
    const auto fact = [&out](const QString &label, const QString &value) {
        out.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    };
    if (const auto till = terminal()) {
        fact(QStringLiteral("Till"), till->name);
        if (!till->branch.isEmpty()) fact(QStringLiteral("Branch"), till->branch);
    }
    if (!m_cashierName.isEmpty()) fact(QStringLiteral("Cashier"), m_cashierName);
    return out;
}

QString OpenShiftForm::foundSentence(const LocalShift &shift) {
    const QString when =
        LocalTime::fromUtc(shift.openedAt.instant()).toQDateTime().toString(QStringLiteral("d/M HH:mm"));
    QString text = QStringLiteral("A drawer is already open on this till — opened ") + when;
    if (shift.openedBy && !shift.openedBy->isEmpty()) text += QStringLiteral(" by ") + *shift.openedBy;
    return text + QStringLiteral(" with ") + Money::format(shift.openingFloat, u"Rs") +
           QStringLiteral(". Carry on with it; count and close it when the shift ends.");
}

std::optional<double> OpenShiftForm::amountOf(const QString &typed) {
    const QString text = typed.trimmed();
    // An empty field is a drawer that starts with nothing, not a mistake.
    if (text.isEmpty()) return 0.0;
    bool ok = false;
    // Read in the C locale, so the decimal mark is a point whatever the machine's language: "
    // 1500.50 " gives 1500.5, "abc" gives none.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !Money::isAmount(value)) return std::nullopt;
    return value;
}

void OpenShiftForm::lookForOpenDrawer() {
    if (m_looked) return;
    // Set before the look-up starts and never cleared, so a look-up that fails is not tried again
    // by this form.
    m_looked = true;
    auto looking = look();
}

QCoro::Task<> OpenShiftForm::look() {
    QPointer self(this);
    Registry *r = registry();
    const auto till = terminal();
    if (!r || !till) co_return;
    const GenerationGuard generation(*r);
    std::optional<LocalShift> open;
    try {
        auto reconciling = r->read(shiftServiceProvider).reconcile(till->branchId, till->id, till->name);
        open = co_await reconciling;
    } catch (...) {
        // The look-up only offers a drawer; its failures are never shown.
        co_return;
    }
    // Checked after the wait: the form or the registry may have gone, no drawer may have been
    // found, or one may have been opened from this form meanwhile.
    if (!self || !generation || !open || m_done) co_return;
    // Copied only now, so that an amount typed during the look-up is kept.
    State next = m_state;
    next.found = std::move(open);
    publish(std::move(next));
}

void OpenShiftForm::open() {
    // A second press while an opening is under way would otherwise start another one.
    if (m_state.busy) return;
    State next = m_state;
    if (!terminal()) {
        next.error = notPairedMessage;
        publish(std::move(next));
        return;
    }
    const std::optional<double> amount = amountOf(m_state.amount);
    if (!amount) {
        next.error = notANumberMessage;
        publish(std::move(next));
        return;
    }
    // The coroutine runs at once up to its first wait, so busy is already set when this call
    // returns.
    auto opening = openWith(*amount);
}

QCoro::Task<> OpenShiftForm::openWith(double amount) {
    QPointer self(this);
    Registry *r = registry();
    const auto till = terminal();
    if (!r || !till) co_return;
    State busy = m_state;
    busy.busy = true;
    busy.error.reset();
    publish(std::move(busy));

    // An empty name is passed on as no opener, not as an opener with an empty name.
    const std::optional<QString> opener =
        m_cashierName.isEmpty() ? std::nullopt : std::optional<QString>(m_cashierName);
    std::optional<QString> failure;
    try {
        auto opening =
            r->read(currentShiftProvider).open(till->branchId, opener, till->id, till->name, amount);
        co_await opening;
    } catch (...) {
        failure =
            failureSentence(std::current_exception(), unexpectedMessage, {.doing = "opening the drawer"});
    }
    if (!self) co_return;
    if (!failure) {
        // Set before the signal, so that whatever the signal sets off already finds the form done.
        m_done = true;
        emit opened();
        // The frame may have gone with the drawer opened.
        if (!self) co_return;
    }
    // A fresh copy again, since the state may have changed during the wait; a failure leaves the
    // typed amount in place to try again.
    State done = m_state;
    done.busy = false;
    done.error = failure;
    publish(std::move(done));
}

void OpenShiftForm::carryOn() {
    if (!m_state.found) return;
    Registry *r = registry();
    if (!r) return;
    // Set before the drawer is replaced, so a look-up that is still waiting cannot offer one
    // afterwards.
    m_done = true;
    r->read(currentShiftProvider).replace(m_state.found);
    emit opened();
}
