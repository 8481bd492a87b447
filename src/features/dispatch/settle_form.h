#pragma once

// The settle sheet's figures for one rider: the count prefilled, the over/short worked out again
// on every change of the count, and whether "Settle" may be pressed. A negative count settles
// nothing: a rider never hands over less than no cash.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SettleForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString riderName READ riderName WRITE setRiderName NOTIFY changed)
    Q_PROPERTY(int delivered READ delivered WRITE setDelivered NOTIFY changed)
    Q_PROPERTY(double cash READ cash WRITE setCash NOTIFY changed)
    Q_PROPERTY(double card READ card WRITE setCard NOTIFY changed)
    // A number, or undefined when the rider was never counted.
    Q_PROPERTY(QVariant declared READ declared WRITE setDeclared NOTIFY changed)
    Q_PROPERTY(QString counted READ counted WRITE setCounted NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString dueCaption READ dueCaption NOTIFY changed)
    Q_PROPERTY(QString dueText READ dueText NOTIFY changed)
    // Empty when nothing was taken on the card machine.
    Q_PROPERTY(QString cardNote READ cardNote NOTIFY changed)
    Q_PROPERTY(QString prefill READ prefill NOTIFY changed)
    Q_PROPERTY(QString overShortText READ overShortText NOTIFY changed)
    Q_PROPERTY(bool short READ isShort NOTIFY changed)
    Q_PROPERTY(bool canSettle READ canSettle NOTIFY changed)
    Q_PROPERTY(double countedValue READ countedValue NOTIFY changed)
    Q_PROPERTY(QString settleLabel READ settleLabel NOTIFY changed)
public:
    using QObject::QObject;

    QString riderName() const { return m_riderName; }
    void setRiderName(const QString &name);
    int delivered() const { return m_delivered; }
    void setDelivered(int delivered);
    double cash() const { return m_cash; }
    void setCash(double cash);
    double card() const { return m_card; }
    void setCard(double card);
    QVariant declared() const { return m_declared ? QVariant(*m_declared) : QVariant(); }
    void setDeclared(const QVariant &declared);
    QString counted() const { return m_counted; }
    void setCounted(const QString &counted);

    QString title() const { return m_riderName + QStringLiteral("'s cash"); }
    QString dueCaption() const;
    QString dueText() const;
    QString cardNote() const;
    // The last count on a recount, else the cash due; two decimals.
    QString prefill() const;
    // The count read as a number: the trimmed text in the C locale, none when it spells no amount
    // (not a number, or beyond the till's largest amount).
    std::optional<double> parsedCount() const;
    // Counted − cash due; a count that is not a number counts as 0.
    double overShort() const;
    QString overShortText() const;
    bool isShort() const { return overShort() < 0; }
    bool canSettle() const;
    double countedValue() const { return parsedCount().value_or(0); }
    // "Settle " and the rider's name up to its first space.
    QString settleLabel() const;

signals:
    void changed();

private:
    QString m_riderName;
    int m_delivered = 0;
    double m_cash = 0;
    double m_card = 0;
    std::optional<double> m_declared;
    QString m_counted;
};
