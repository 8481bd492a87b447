#pragma once

// The pay sheet's payment choice as the cashier sees it: the method tiles, the accounts of the
// chosen method, the split's card part, the card's first digits, the salary part and the
// transaction ID. The tiles and the chips are lists a view builds rows of, so each has a signal of
// its own and is notified only when its content changed; the rest notifies `changed`.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

struct PaymentAccountList;
class PaySheetSectionHost;

class PayMethodsSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a section of the pay sheet's controller")
    Q_PROPERTY(QString method READ method NOTIFY changed)
    Q_PROPERTY(bool split READ split NOTIFY changed)
    Q_PROPERTY(bool onAccount READ onAccount NOTIFY changed)
    Q_PROPERTY(bool onSalary READ onSalary NOTIFY changed)
    Q_PROPERTY(QString accountHeading READ accountHeading NOTIFY changed)
    Q_PROPERTY(QString splitCard READ splitCard NOTIFY changed)
    Q_PROPERTY(double cashPart READ cashPart NOTIFY changed)
    Q_PROPERTY(QString cardPartError READ cardPartError NOTIFY changed)
    Q_PROPERTY(bool asksCardBin READ asksCardBin NOTIFY changed)
    Q_PROPERTY(QString cardBin READ cardBin NOTIFY changed)
    Q_PROPERTY(bool cardOfferApplied READ cardOfferApplied NOTIFY changed)
    Q_PROPERTY(QString salaryAmount READ salaryAmount NOTIFY changed)
    Q_PROPERTY(QString salaryHint READ salaryHint NOTIFY changed)
    Q_PROPERTY(QString salaryLine READ salaryLine NOTIFY changed)
    Q_PROPERTY(bool asksReference READ asksReference NOTIFY changed)
    Q_PROPERTY(QString reference READ reference NOTIFY changed)
    // The offered methods in their order: {method, label, icon}.
    Q_PROPERTY(QVariantList methodTiles READ methodTiles NOTIFY methodTilesChanged)
    // {id, name, selected} for each account of the method, when it has two or more.
    Q_PROPERTY(QVariantList accountChips READ accountChips NOTIFY accountChipsChanged)
public:
    explicit PayMethodsSection(PaySheetSectionHost &sheet);

    QString method() const { return m_shown.method; }
    bool split() const { return m_shown.split; }
    bool onAccount() const { return m_shown.onAccount; }
    bool onSalary() const { return m_shown.onSalary; }
    // "Which card machine?" and the like; empty when no chips are shown.
    QString accountHeading() const { return m_shown.accountHeading; }
    QString splitCard() const { return m_shown.splitCard; }
    double cashPart() const { return m_shown.cashPart; }
    QString cardPartError() const { return m_shown.cardPartError; }
    bool asksCardBin() const { return m_shown.asksCardBin; }
    QString cardBin() const { return m_shown.cardBin; }
    bool cardOfferApplied() const { return m_shown.cardOfferApplied; }
    QString salaryAmount() const { return m_shown.salaryAmount; }
    QString salaryHint() const { return m_shown.salaryHint; }
    QString salaryLine() const { return m_shown.salaryLine; }
    bool asksReference() const { return m_shown.asksReference; }
    QString reference() const { return m_shown.reference; }
    QVariantList methodTiles() const { return m_tiles; }
    QVariantList accountChips() const { return m_chips; }

    // A payment method tile.
    Q_INVOKABLE void pick(const QString &method);
    // "Split between cash and card" / "Single payment"; turning it off empties the card part.
    Q_INVOKABLE void setSplit(bool split);
    // Every edit of the split's card part is quoted again.
    Q_INVOKABLE void setSplitCard(const QString &text);
    // The card's first digits go to the cart, and are quoted, at 6 digits or when emptied.
    Q_INVOKABLE void setCardBin(const QString &text);
    // Fields that do not change the price.
    Q_INVOKABLE void setReference(const QString &text);
    Q_INVOKABLE void setSalaryAmount(const QString &text);
    // An account chip's "id" text; a text that is no id picks nothing.
    Q_INVOKABLE void pickAccount(const QString &accountId);
    Q_INVOKABLE void pickSplitCardAccount(const QString &accountId);

    // Works the values out again from the sheet and notifies those that changed.
    void refresh();

signals:
    void changed();
    void methodTilesChanged();
    void accountChipsChanged();

private:
    struct Shown {
        QString method{};
        bool split = false;
        bool onAccount = false;
        bool onSalary = false;
        QString accountHeading{};
        QString splitCard{};
        double cashPart = 0;
        QString cardPartError{};
        bool asksCardBin = false;
        QString cardBin{};
        bool cardOfferApplied = false;
        QString salaryAmount{};
        QString salaryHint{};
        QString salaryLine{};
        bool asksReference = false;
        QString reference{};

        bool operator==(const Shown &) const = default;
    };

    QVariantList tilesNow(const PaymentAccountList &accounts, bool mayGoOnAccount) const;
    // Tells a field that shows a refused character to read the kept text back, when the value
    // did not move and so was not notified.
    void showKept(bool sameAsBefore, const QString &kept, const QString &typed);
    QVariantList chipsNow(const PaymentAccountList &accounts) const;

    PaySheetSectionHost &m_sheet;
    Shown m_shown{};
    QVariantList m_tiles{};
    QVariantList m_chips{};
};
