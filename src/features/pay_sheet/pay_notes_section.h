#pragma once

// What the quote made of the cart and the notes of the sale: the rows of the totals table, the
// channel's, prepaid, credit and staff-meal notes, the dispatch choice and the fiscal question.
// The rows are a list a view builds rows of, so they have a signal of their own and are notified
// only when their content changed; the rest notifies `changed`.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class PaySheetSectionHost;
class Registry;
struct Cart;

class PayNotesSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a section of the pay sheet's controller")
    Q_PROPERTY(bool channelled READ channelled NOTIFY changed)
    Q_PROPERTY(bool prepaid READ prepaid NOTIFY changed)
    Q_PROPERTY(QString prepaidAccountName READ prepaidAccountName NOTIFY changed)
    // {priced, name, how, commission}; `priced` is false until a quote names the channel.
    Q_PROPERTY(QVariantMap channelNote READ channelNote NOTIFY changed)
    // {shown, lines: [{label, amount}], exceeds}.
    Q_PROPERTY(QVariantMap creditNote READ creditNote NOTIFY changed)
    Q_PROPERTY(bool dispatch READ dispatch NOTIFY changed)
    Q_PROPERTY(bool showsStaffMeal READ showsStaffMeal NOTIFY changed)
    Q_PROPERTY(QString staffMealLine READ staffMealLine NOTIFY changed)
    // "Send this invoice to FBR?"; "" when the question is not shown.
    Q_PROPERTY(QString fiscalTitle READ fiscalTitle NOTIFY changed)
    // The cart's answer, else the shop's default.
    Q_PROPERTY(bool sendsToAuthority READ sendsToAuthority NOTIFY changed)
    // {key, label (in capitals), amount, saving} above the total line.
    Q_PROPERTY(QVariantList quoteRows READ quoteRows NOTIFY quoteRowsChanged)
public:
    explicit PayNotesSection(PaySheetSectionHost &sheet);

    bool channelled() const { return m_shown.channelled; }
    bool prepaid() const { return m_shown.prepaid; }
    QString prepaidAccountName() const { return m_shown.prepaidAccountName; }
    QVariantMap channelNote() const { return m_shown.channelNote; }
    QVariantMap creditNote() const { return m_shown.creditNote; }
    bool dispatch() const { return m_shown.dispatch; }
    bool showsStaffMeal() const { return m_shown.showsStaffMeal; }
    QString staffMealLine() const { return m_shown.staffMealLine; }
    QString fiscalTitle() const { return m_shown.fiscalTitle; }
    bool sendsToAuthority() const { return m_shown.sendsToAuthority; }
    QVariantList quoteRows() const { return m_rows; }

    // Neither asks for a new quote: the value travels with the sale.
    Q_INVOKABLE void setDispatch(bool dispatch);
    Q_INVOKABLE void setSendToAuthority(bool send);

    // Works the values out again from the sheet and notifies those that changed.
    void refresh();

signals:
    void changed();
    void quoteRowsChanged();

private:
    struct Shown {
        bool channelled = false;
        bool prepaid = false;
        QString prepaidAccountName{};
        QVariantMap channelNote{};
        QVariantMap creditNote{};
        bool dispatch = false;
        bool showsStaffMeal = false;
        QString staffMealLine{};
        QString fiscalTitle{};
        bool sendsToAuthority = false;

        bool operator==(const Shown &) const = default;
    };

    Shown shownNow(const QString &symbol) const;
    QVariantList rowsNow(const QString &symbol) const;
    QVariantMap channelNoteNow(const QString &symbol) const;
    QVariantMap creditNoteNow(const QString &symbol) const;
    QString fiscalTitleNow(Registry *registry, const Cart &cart) const;
    bool sendsToAuthorityNow(Registry *registry, const Cart &cart) const;

    PaySheetSectionHost &m_sheet;
    Shown m_shown{};
    QVariantList m_rows{};
};
