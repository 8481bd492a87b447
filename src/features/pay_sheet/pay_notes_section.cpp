/*
 * Gathers what the quote, the cart and the registry say about the sale into one set of notes and
 * one list of total rows. `refresh` builds both through the `Now` methods, compares them with the
 * copies last shown and signals only the one that differs. The two setters write to the cart
 * rather than to the sheet's state, and do not touch the shown copies; a new value shows once
 * `refresh` has read it from the cart.
 */
#include "features/pay_sheet/pay_notes_section.h"

#include "core/registry.h"
#include "domain/cart_controller.h"
#include "features/pay_sheet/fiscal_question.h"
#include "features/pay_sheet/pay_sections.h"
#include "features/pay_sheet/pay_sheet_section_host.h"

using namespace Qt::StringLiterals;

PayNotesSection::PayNotesSection(PaySheetSectionHost &sheet) : m_sheet(sheet) {}

QVariantList PayNotesSection::rowsNow(const QString &symbol) const {
    const std::optional<Quote> &quote = m_sheet.state().quote;
    // Without a quote the list is empty, not a set of zero rows.
    if (!quote) return {};
    QVariantList rows;
    for (const QuoteRow &row : quoteRowsOf(*quote, symbol))
        rows.append(QVariantMap{{u"key"_s, row.key},
                                {u"label"_s, row.label.toUpper()},
                                {u"amount"_s, row.amount},
                                {u"saving"_s, row.saving}});
    return rows;
}

// When `priced` is false the map holds no other key, so a view has to test it before reading the
// name or commission.
QVariantMap PayNotesSection::channelNoteNow(const QString &symbol) const {
    const std::optional<Quote> &quote = m_sheet.state().quote;
    if (!quote || !quote->channel) return {{u"priced"_s, false}};
    const ChannelNoteText note = channelNoteOf(*quote->channel, symbol);
    return {{u"priced"_s, true},
            {u"name"_s, note.name},
            {u"how"_s, note.how},
            {u"commission"_s, note.commission}};
}

// Built like the channel's note: `shown` is the one key that is present in both cases.
QVariantMap PayNotesSection::creditNoteNow(const QString &symbol) const {
    const std::optional<Quote> &quote = m_sheet.state().quote;
    if (!quote || !quote->credit) return {{u"shown"_s, false}};
    QVariantList lines;
    for (const CreditLine &line : creditLinesOf(*quote->credit, symbol))
        lines.append(QVariantMap{{u"label"_s, line.label}, {u"amount"_s, line.amount}});
    return {{u"shown"_s, true}, {u"lines"_s, lines}, {u"exceeds"_s, creditExceedsLimit(*quote->credit)}};
}

// An empty title is what hides the question. It stays empty without a registry, when the cart has
// `isFoc` set, when there is no authority to ask about, or when the buttons are not to be shown.
QString PayNotesSection::fiscalTitleNow(Registry *registry, const Cart &cart) const {
    if (!registry || cart.isFoc) return {};
    const std::optional<QString> authority = registry->read(fiscalAskProvider).value();
    if (!authority || !registry->read(fiscalButtonsShownProvider).value()) return {};
    return u"Send this invoice to "_s + *authority + u'?';
}

bool PayNotesSection::sendsToAuthorityNow(Registry *registry, const Cart &cart) const {
    // The condition tests whether an answer exists, not what it is: a stored "no" is returned as
    // false and does not fall through to the default. Without an answer and without a registry the
    // result is also false.
    if (const std::optional<bool> answer = cart.sendToAuthority) return *answer;
    return registry && registry->read(fiscalStartsAtYesProvider).value();
}

PayNotesSection::Shown PayNotesSection::shownNow(const QString &symbol) const {
    const PaySheetState &s = m_sheet.state();
    const Cart &cart = m_sheet.cart().cart();
    Registry *registry = m_sheet.registry();
    Shown next;
    next.channelled = m_sheet.figures().channelled;
    next.prepaid = s.quote && s.quote->prepaid;
    next.prepaidAccountName = s.quote ? s.quote->prepaidAccountName.value_or(QString()) : QString();
    next.channelNote = channelNoteNow(symbol);
    next.creditNote = creditNoteNow(symbol);
    next.dispatch = cart.dispatch;
    // Hidden while a new quote is under way, since the covered amount belongs to the earlier one.
    next.showsStaffMeal = !s.quoting && s.quote && s.quote->staffMealCovered.has_value();
    // The flag proves that both the quote and its covered amount exist, so they are read
    // unchecked. The leading `::` is needed because the member of the same name hides the free
    // function.
    if (next.showsStaffMeal)
        next.staffMealLine = ::staffMealLine(*s.quote->staffMealCovered, s.quote->total, symbol);
    next.fiscalTitle = fiscalTitleNow(registry, cart);
    next.sendsToAuthority = sendsToAuthorityNow(registry, cart);
    return next;
}

void PayNotesSection::refresh() {
    // Read once and handed down, so the notes and the rows of one refresh carry the same symbol.
    const QString symbol = m_sheet.symbol();
    Shown next = shownNow(symbol);
    QVariantList rows = rowsNow(symbol);
    const bool shownMoved = next != m_shown;
    const bool rowsMoved = rows != m_rows;
    m_shown = std::move(next);
    m_rows = std::move(rows);
    if (shownMoved) emit changed();
    if (rowsMoved) emit quoteRowsChanged();
}

// The cart being saved is not changed under it.
void PayNotesSection::setDispatch(bool dispatch) {
    if (!m_sheet.state().saving) m_sheet.cart().setDispatch(dispatch);
}

void PayNotesSection::setSendToAuthority(bool send) {
    if (!m_sheet.state().saving) m_sheet.cart().setSendToAuthority(send);
}
