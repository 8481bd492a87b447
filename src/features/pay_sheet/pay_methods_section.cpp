/*
 * Turns the sheet's state, figures and accounts into the values the payment choice shows, and
 * passes the cashier's edits back to the sheet. `refresh` builds everything anew, compares it with
 * the copies last shown and signals per group. Setters do not write those copies: they change the
 * sheet's state, through `restate` where the price may move and `amend` where it may not. A setter
 * that filters or cuts its text also makes the field read the kept text back when nothing else
 * would.
 */
#include "features/pay_sheet/pay_methods_section.h"

#include "core/json_values.h"
#include "core/money.h"
#include "domain/cart_controller.h"
#include "features/pay_sheet/pay_methods.h"
#include "features/pay_sheet/pay_sheet_section_host.h"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

PayMethodsSection::PayMethodsSection(PaySheetSectionHost &sheet) : m_sheet(sheet) {}

// The salary tile needs a quote that allows it, so it is absent while the state holds no quote.
QVariantList PayMethodsSection::tilesNow(const PaymentAccountList &accounts, bool mayGoOnAccount) const {
    const PaySheetState &s = m_sheet.state();
    QVariantList tiles;
    for (const MethodTile &tile : methodTilesFor(accounts, mayGoOnAccount, s.quote && s.quote->salaryAllowed))
        tiles.append(
            QVariantMap{{u"method"_s, tile.method}, {u"label"_s, tile.label}, {u"icon"_s, tile.icon}});
    return tiles;
}

QVariantList PayMethodsSection::chipsNow(const PaymentAccountList &accounts) const {
    const PaySheetState &s = m_sheet.state();
    // A split chooses among the card accounts, whatever method is picked; `refresh` makes the same
    // choice for the heading.
    const QString method = s.split ? u"card"_s : s.method;
    const std::vector<PaymentAccountOption> ofMethod = accounts.ofMethod(method);
    // A single account leaves nothing to choose, so no chips are built.
    if (ofMethod.size() < 2) return {};
    const std::map<QString, PaymentAccountOption> lands = m_sheet.landsIn();
    // When `landsIn` has no entry for the method, the chips are still listed and none is selected.
    const auto marked = lands.find(method);
    QVariantList chips;
    for (const PaymentAccountOption &account : ofMethod)
        chips.append(QVariantMap{{u"id"_s, json_values::idText(account.id)},
                                 {u"name"_s, account.name},
                                 {u"selected"_s, marked != lands.end() && marked->second.id == account.id}});
    return chips;
}

void PayMethodsSection::refresh() {
    const PaySheetState &s = m_sheet.state();
    const PaySheetFigures figures = m_sheet.figures();
    const PaymentAccountList accounts = m_sheet.accounts();
    const QString symbol = m_sheet.symbol();
    Shown next;
    next.method = s.method;
    next.split = s.split;
    next.onAccount = figures.onAccount;
    next.onSalary = figures.onSalary;
    // Must follow the same method and the same limit of two accounts as `chipsNow`, or a heading
    // would stand without chips or chips without a heading.
    const QString chipsMethod = s.split ? u"card"_s : s.method;
    if (accounts.ofMethod(chipsMethod).size() >= 2)
        next.accountHeading = chipsMethod == u"bank"   ? u"Which bank?"_s
                              : chipsMethod == u"card" ? u"Which card machine?"_s
                                                       : u"Which wallet?"_s;
    next.splitCard = s.splitCard;
    next.cashPart = figures.cashPart;
    next.cardPartError = figures.cardPartOver ? PaySheetSectionHost::cardPartOverMessage : QString();
    next.asksCardBin = !s.split && s.method == u"card" && s.quote && s.quote->cardOfferRunning;
    next.cardBin = s.cardBin;
    next.cardOfferApplied = s.quote && s.quote->cardOfferBin.has_value();
    next.salaryAmount = s.salaryAmount;
    // The hint is the lesser of the total and what may still go on salary: a total of 900 with 650
    // left shows 650, and without a limit in the quote it shows 900.
    double salaryCap = figures.total;
    if (s.quote && s.quote->salaryLeft) salaryCap = std::min(salaryCap, *s.quote->salaryLeft);
    next.salaryHint = Money::format(salaryCap, symbol);
    // Either sentence may be missing; joining the list puts a space only between two that are
    // present, and leaves an empty line when there are none.
    QStringList salaryParts;
    if (s.quote && s.quote->salaryLeft)
        salaryParts.append(Money::format(*s.quote->salaryLeft, symbol) +
                           u" more may go on salary this pay month."_s);
    if (const double rest = figures.salaryRest; rest > 0)
        salaryParts.append(u"The rest — "_s + Money::format(rest, symbol) + u" — is taken in cash."_s);
    next.salaryLine = salaryParts.join(u' ');
    next.asksReference = !s.split && (s.method == u"wallet" || s.method == u"bank");
    next.reference = s.reference;

    QVariantList tiles = tilesNow(accounts, figures.mayGoOnAccount);
    QVariantList chips = chipsNow(accounts);
    // All three comparisons are made before the copies are overwritten, and the signals wait until
    // all three are stored, so a handler never sees new tiles beside old chips.
    const bool shownChanged = next != m_shown;
    const bool tilesChanged = tiles != m_tiles;
    const bool chipsChanged = chips != m_chips;
    m_shown = std::move(next);
    m_tiles = std::move(tiles);
    m_chips = std::move(chips);
    if (shownChanged) emit changed();
    if (tilesChanged) emit methodTilesChanged();
    if (chipsChanged) emit accountChipsChanged();
}

void PayMethodsSection::pick(const QString &method) { m_sheet.pick(method); }

void PayMethodsSection::setSplit(bool split) {
    m_sheet.restate([&](PaySheetState &s) {
        s.split = split;
        if (!split) s.splitCard.clear();
    });
}

void PayMethodsSection::setSplitCard(const QString &text) {
    const QString kept = keptCharacters(text, payKeepsFigure);
    // Taken before the edit, since the edit may lead to a refresh that overwrites the shown text.
    const bool sameAsBefore = kept == m_shown.splitCard;
    m_sheet.restate([&](PaySheetState &s) { s.splitCard = kept; });
    showKept(sameAsBefore, kept, text);
}

// With "12" kept, typing "12a" keeps "12" again, so the field is told to reload; typing "123a"
// moves the value to "123", which is a change of its own and needs no extra signal here.
void PayMethodsSection::showKept(bool sameAsBefore, const QString &kept, const QString &typed) {
    // A refused character leaves the value as it was, but the field shows it: it reads the kept
    // text back.
    if (sameAsBefore && kept != typed) emit changed();
}

void PayMethodsSection::setCardBin(const QString &text) {
    // Whatever way it came (typed, pasted, from the cart), only the first six digits stay.
    const QString digits = cardBinOf(text);
    const bool sameAsBefore = digits == m_sheet.state().cardBin;
    // The cart being saved is not changed under it.
    if (!sameAsBefore && (digits.size() == 6 || digits.isEmpty()) && !m_sheet.state().saving) {
        // The state and the cart change inside one `restate`, so both hold the new digits when it
        // goes on. With one to five digits only the state follows, and the cart keeps the digits
        // it had.
        m_sheet.restate([&](PaySheetState &s) {
            s.cardBin = digits;
            m_sheet.cart().setCardBin(digits);
        });
        return;
    }
    m_sheet.amend([&](PaySheetState &s) { s.cardBin = digits; });
    showKept(sameAsBefore, digits, text);
}

void PayMethodsSection::setReference(const QString &text) {
    // Text beyond the limit is cut off; when the cut text equals the one shown, `showKept` makes
    // the field drop the surplus.
    const QString kept = text.left(PaySheetState::referenceLength);
    const bool sameAsBefore = kept == m_shown.reference;
    m_sheet.amend([&](PaySheetState &s) { s.reference = kept; });
    showKept(sameAsBefore, kept, text);
}

void PayMethodsSection::setSalaryAmount(const QString &text) {
    m_sheet.amend([&](PaySheetState &s) { s.salaryAmount = text; });
}

void PayMethodsSection::pickAccount(const QString &accountId) {
    if (const std::optional<std::int64_t> id = json_values::wholeId(accountId))
        m_sheet.amend([&](PaySheetState &s) { s.accountId = *id; });
}

// Kept apart from `accountId`, so choosing the split's card account does not overwrite the account
// chosen for a single payment.
void PayMethodsSection::pickSplitCardAccount(const QString &accountId) {
    if (const std::optional<std::int64_t> id = json_values::wholeId(accountId))
        m_sheet.amend([&](PaySheetState &s) { s.splitCardAccountId = *id; });
}
