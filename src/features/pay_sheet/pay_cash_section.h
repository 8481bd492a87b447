#pragma once

// The pay sheet's cash received: what the cashier typed, whether it falls short of the cash due
// and the change to give, which follow every key, apart from the cash due with its quick note
// amounts, which follow only the total and the payment choice, so a key typed into the box never
// rebuilds the note buttons.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PaySheetSectionHost;

class PayCashSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a section of the pay sheet's controller")
    Q_PROPERTY(QString received READ received NOTIFY changed)
    Q_PROPERTY(bool receivedShort READ receivedShort NOTIFY changed)
    Q_PROPERTY(double changeDue READ changeDue NOTIFY changed)
    Q_PROPERTY(bool asksReceived READ asksReceived NOTIFY dueChanged)
    Q_PROPERTY(double cashDue READ cashDue NOTIFY dueChanged)
    Q_PROPERTY(QVariantList cashNotes READ cashNotes NOTIFY dueChanged)
public:
    explicit PayCashSection(PaySheetSectionHost &sheet);

    QString received() const { return m_typed.received; }
    bool receivedShort() const { return m_typed.receivedShort; }
    double changeDue() const { return m_typed.changeDue; }
    bool asksReceived() const { return m_due.asksReceived; }
    double cashDue() const { return m_due.cashDue; }
    QVariantList cashNotes() const { return m_due.cashNotes; }

    Q_INVOKABLE void setReceived(const QString &text);
    // "Exact" and the note buttons: the amount as plain digits, decimals only when not whole.
    Q_INVOKABLE void putReceived(double amount);

    // Works the values out again from the sheet and notifies those that changed.
    void refresh();

signals:
    void changed();
    void dueChanged();

private:
    struct Typed {
        QString received{};
        bool receivedShort = false;
        double changeDue = 0;

        bool operator==(const Typed &) const = default;
    };
    struct Due {
        bool asksReceived = false;
        double cashDue = 0;
        QVariantList cashNotes{};

        bool operator==(const Due &) const = default;
    };

    PaySheetSectionHost &m_sheet;
    Typed m_typed{};
    Due m_due{};
};
