#include "features/pay_sheet/pay_notes_section.h"

#include "core/registry.h"
#include "domain/cart_controller.h"
#include "features/pay_sheet/fiscal_question.h"
#include "features/pay_sheet/pay_sections.h"
#include "features/pay_sheet/pay_sheet_controller.h"

using namespace Qt::StringLiterals;

PayNotesSection::PayNotesSection(PaySheetController &sheet) : m_sheet(sheet) {}

QVariantList PayNotesSection::rowsNow() const {
    const std::optional<PayQuote> &quote = m_sheet.state().quote;
    if (!quote) return {};
    QVariantList rows;
    for (const QuoteRow &row : quoteRowsOf(*quote, m_sheet.symbol()))
        rows.append(QVariantMap{{u"key"_s, row.key},
                                {u"label"_s, row.label.toUpper()},
                                {u"amount"_s, row.amount},
                                {u"saving"_s, row.saving}});
    return rows;
}

QVariantMap PayNotesSection::channelNoteNow() const {
    const std::optional<PayQuote> &quote = m_sheet.state().quote;
    if (!quote || !quote->channel) return {{u"priced"_s, false}};
    const ChannelNoteText note = channelNoteOf(*quote->channel, m_sheet.symbol());
    return {{u"priced"_s, true},
            {u"name"_s, note.name},
            {u"how"_s, note.how},
            {u"commission"_s, note.commission}};
}

QVariantMap PayNotesSection::creditNoteNow() const {
    const std::optional<PayQuote> &quote = m_sheet.state().quote;
    if (!quote || !quote->credit) return {{u"shown"_s, false}};
    QVariantList lines;
    for (const CreditLine &line : creditLinesOf(*quote->credit, m_sheet.symbol()))
        lines.append(QVariantMap{{u"label"_s, line.label}, {u"amount"_s, line.amount}});
    return {{u"shown"_s, true}, {u"lines"_s, lines}, {u"exceeds"_s, creditExceedsLimit(*quote->credit)}};
}

QString PayNotesSection::fiscalTitleNow() const {
    Registry *registry = m_sheet.registry();
    if (!registry || m_sheet.cart().cart().isFoc) return {};
    const std::optional<QString> authority = registry->read(fiscalAskProvider).value();
    if (!authority || !registry->read(fiscalButtonsShownProvider).value()) return {};
    return u"Send this invoice to "_s + *authority + u'?';
}

bool PayNotesSection::sendsToAuthorityNow() const {
    if (const std::optional<bool> answer = m_sheet.cart().cart().sendToAuthority) return *answer;
    Registry *registry = m_sheet.registry();
    return registry && registry->read(fiscalStartsAtYesProvider).value();
}

PayNotesSection::Shown PayNotesSection::shownNow() const {
    const PaySheetController::State &s = m_sheet.state();
    Shown next;
    next.channelled = m_sheet.channelled();
    next.prepaid = s.quote && s.quote->prepaid;
    next.prepaidAccountName = s.quote ? s.quote->prepaidAccountName.value_or(QString()) : QString();
    next.channelNote = channelNoteNow();
    next.creditNote = creditNoteNow();
    next.dispatch = m_sheet.cart().cart().dispatch;
    next.showsStaffMeal = !s.quoting && s.quote && s.quote->staffMealCovered.has_value();
    if (next.showsStaffMeal)
        next.staffMealLine = ::staffMealLine(*s.quote->staffMealCovered, s.quote->total, m_sheet.symbol());
    next.fiscalTitle = fiscalTitleNow();
    next.sendsToAuthority = sendsToAuthorityNow();
    return next;
}

void PayNotesSection::refresh() {
    Shown next = shownNow();
    QVariantList rows = rowsNow();
    const bool shownMoved = next != m_shown;
    const bool rowsMoved = rows != m_rows;
    m_shown = std::move(next);
    m_rows = std::move(rows);
    if (shownMoved) emit changed();
    if (rowsMoved) emit quoteRowsChanged();
}

// The cart being saved is not changed under it.
void PayNotesSection::setDispatch(bool dispatch) {
    if (!m_sheet.saving()) m_sheet.cart().setDispatch(dispatch);
}

void PayNotesSection::setSendToAuthority(bool send) {
    if (!m_sheet.saving()) m_sheet.cart().setSendToAuthority(send);
}
