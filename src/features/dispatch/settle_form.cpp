/*
 * Holds what the settle sheet shows for one rider and works out its captions, figures and button
 * state at each read. A setter stores its input and emits `changed`, the one signal the properties
 * share, so a binding reads the derived values again after any input moves. The count stays as
 * typed text, parsed afresh by whoever needs it, so the over/short and `canSettle` cannot disagree
 * about it.
 */
#include "features/dispatch/settle_form.h"

#include "core/money.h"

#include <QLocale>

using namespace Qt::StringLiterals;

void SettleForm::setRiderName(const QString &name) {
    if (m_riderName == name) return;
    m_riderName = name;
    emit changed();
}

void SettleForm::setDelivered(int delivered) {
    if (m_delivered == delivered) return;
    m_delivered = delivered;
    emit changed();
}

void SettleForm::setCash(double cash) {
    if (m_cash == cash) return;
    m_cash = cash;
    emit changed();
}

void SettleForm::setCard(double card) {
    if (m_card == card) return;
    m_card = card;
    emit changed();
}

void SettleForm::setDeclared(const QVariant &declared) {
    bool ok = false;
    const double value = declared.isValid() && !declared.isNull() ? declared.toDouble(&ok) : 0;
    // Undefined, null and unconvertible values all become no count, so `prefill` falls back to the
    // cash due; a declared 0 stays a count.
    const std::optional<double> next = ok ? std::optional(value) : std::nullopt;
    if (m_declared == next) return;
    m_declared = next;
    emit changed();
}

void SettleForm::setCounted(const QString &counted) {
    if (m_counted == counted) return;
    m_counted = counted;
    emit changed();
}

QString SettleForm::dueCaption() const {
    return u"Cash due from "_s + QString::number(m_delivered) +
           (m_delivered == 1 ? u" delivery"_s : u" deliveries"_s);
}

QString SettleForm::dueText() const { return Money::format(m_cash, u"Rs"); }

QString SettleForm::cardNote() const {
    if (m_card <= 0) return {};
    return Money::format(m_card, u"Rs") +
           u" was taken on the card machine — that is not money expected back in notes."_s;
}

QString SettleForm::prefill() const {
    return QString::number(Money::round(m_declared.value_or(m_cash)), 'f', 2);
}

std::optional<double> SettleForm::parsedCount() const {
    bool ok = false;
    const double value = QLocale::c().toDouble(m_counted.trimmed(), &ok);
    if (!ok || !Money::isAmount(value)) return std::nullopt;
    return value;
}

// With 1000 due, a count of 900 gives -100, and an empty field gives -1000.
double SettleForm::overShort() const { return parsedCount().value_or(0) - m_cash; }

QString SettleForm::overShortText() const { return Money::format(overShort(), u"Rs"); }

bool SettleForm::canSettle() const {
    const std::optional<double> count = parsedCount();
    // An empty field and a typed 0 both give a `countedValue` of 0; only this check tells them
    // apart.
    return count && *count >= 0;
}

QString SettleForm::settleLabel() const { return u"Settle "_s + m_riderName.section(u' ', 0, 0); }
