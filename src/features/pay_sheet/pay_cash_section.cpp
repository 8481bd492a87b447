/*
 * Keeps a copy of the cash figures last shown and compares fresh ones from the sheet with it, so a
 * signal goes out only for the half that moved. Edits run the other way: they go into the sheet's
 * state through `amend`, not straight into the copy.
 */
#include "features/pay_sheet/pay_cash_section.h"

#include "features/pay_sheet/pay_methods.h"
#include "features/pay_sheet/pay_sheet_section_host.h"

PayCashSection::PayCashSection(PaySheetSectionHost &sheet) : m_sheet(sheet) {}

void PayCashSection::refresh() {
    const PaySheetFigures figures = m_sheet.figures();
    Typed typed{.received = m_sheet.state().received,
                .receivedShort = figures.receivedShort,
                .changeDue = figures.changeDue};
    Due due{.asksReceived = figures.asksReceived, .cashDue = figures.cashDue, .cashNotes = {}};
    for (const double note : cashNotesFor(due.cashDue))
        due.cashNotes.append(note);
    // Both comparisons come before the moves and both signals after them, so a handler of either
    // signal already reads the new values of both halves.
    const bool typedMoved = typed != m_typed;
    const bool dueMoved = due != m_due;
    m_typed = std::move(typed);
    m_due = std::move(due);
    if (typedMoved) emit changed();
    if (dueMoved) emit dueChanged();
}

void PayCashSection::setReceived(const QString &text) {
    const QString kept = keptCharacters(text, payKeepsFigureOrComma);
    const bool sameAsBefore = kept == m_typed.received;
    m_sheet.amend([&](PaySheetState &s) { s.received = kept; });
    // A refused character leaves the value as it was, but the field shows it: it reads the kept
    // text back.
    if (sameAsBefore && kept != text) emit changed();
}

void PayCashSection::putReceived(double amount) { setReceived(plainAmount(amount)); }
