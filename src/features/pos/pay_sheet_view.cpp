// What the pay sheet on screen reads of its controller: the foot's label, the method tiles, the
// account chips, the hints and lines under the fields, the quick cash amounts and the print card.

#include "core/money.h"
#include "domain/menu.h"
#include "features/pos/pay_methods.h"
#include "features/pos/pay_sheet_controller.h"

#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

// Until there is a menu to name the currency, amounts are written with "Rs".
QString PaySheetController::symbol() const { return m_menu ? m_menu->currencySymbol : u"Rs"_s; }

// A held quote wins over an error, so "Not priced" shows only when there is no total to charge.
QString PaySheetController::footLabel() const {
    if (m_state.quote) return u"Charge "_s + Money::format(m_state.quote->total, symbol());
    return m_state.error ? u"Not priced"_s : u"Pricing…"_s;
}

QString PaySheetController::prepaidAccountName() const {
    return m_state.quote ? m_state.quote->prepaidAccountName.value_or(QString()) : QString();
}

// Salary is offered only on a quote that allows it; before the first quote its flag is false.
QVariantList PaySheetController::methodTiles() const {
    QVariantList tiles;
    for (const MethodTile &tile :
         methodTilesFor(accounts(), mayGoOnAccount(), m_state.quote && m_state.quote->salaryAllowed))
        tiles.append(
            QVariantMap{{u"method"_s, tile.method}, {u"label"_s, tile.label}, {u"icon"_s, tile.icon}});
    return tiles;
}

// A split payment asks about its card part, whatever method is selected. With fewer than two
// accounts there is nothing to choose, so the heading is empty; any method other than bank or card
// gets the wallet question.
QString PaySheetController::accountHeading() const {
    const QString method = m_state.split ? u"card"_s : m_state.method;
    if (accounts().ofMethod(method).size() < 2) return {};
    if (method == u"bank") return u"Which bank?"_s;
    if (method == u"card") return u"Which card machine?"_s;
    return u"Which wallet?"_s;
}

// Uses the same method and the same limit of two as accountHeading, so heading and chips appear
// together.
QVariantList PaySheetController::accountChips() const {
    const QString method = m_state.split ? u"card"_s : m_state.method;
    const std::vector<PaymentAccountOption> ofMethod = accounts().ofMethod(method);
    if (ofMethod.size() < 2) return {};
    // Kept in a local because marked points into it for the whole loop. If the method has no
    // entry, no chip is selected.
    const std::map<QString, PaymentAccountOption> lands = landsIn();
    const auto marked = lands.find(method);
    QVariantList chips;
    for (const PaymentAccountOption &account : ofMethod)
        chips.append(QVariantMap{{u"id"_s, qint64(account.id)},
                                 {u"name"_s, account.name},
                                 {u"selected"_s, marked != lands.end() && marked->second.id == account.id}});
    return chips;
}

// A split is left out here, though accountHeading treats it as card.
bool PaySheetController::asksCardBin() const {
    return !m_state.split && m_state.method == u"card" && m_state.quote && m_state.quote->cardOfferRunning;
}

// The hint is the smaller of the total and what salary may still take: a total of 1200 with 800
// left gives 800. Without a limit in the quote it is the total.
QString PaySheetController::salaryHint() const {
    double part = total();
    if (m_state.quote && m_state.quote->salaryLeft) part = std::min(part, *m_state.quote->salaryLeft);
    return Money::format(part, symbol());
}

// The two sentences are independent, so the line may hold both, one or none; an empty list joins
// to an empty string.
QString PaySheetController::salaryLine() const {
    QStringList parts;
    if (m_state.quote && m_state.quote->salaryLeft)
        parts.append(Money::format(*m_state.quote->salaryLeft, symbol()) +
                     u" more may go on salary this pay month."_s);
    if (salaryRest() > 0)
        parts.append(u"The rest — "_s + Money::format(salaryRest(), symbol()) + u" — is taken in cash."_s);
    return parts.join(u' ');
}

// The method is ignored in a split, so a wallet or bank left selected there asks for no reference.
bool PaySheetController::asksReference() const {
    return !m_state.split && (m_state.method == u"wallet" || m_state.method == u"bank");
}

QVariantList PaySheetController::cashNotes() const {
    QVariantList notes;
    for (const double note : cashNotesFor(cashDue()))
        notes.append(note);
    return notes;
}

QString PaySheetController::receiptSentence() const {
    return m_state.receiptOutcome ? m_state.receiptOutcome->sentence() : QString();
}
