#pragma once

// What the pay sheet shows of the cart's offers as the quote priced them: the offer chips, the free
// item with its picker, and the promo code box; and the taps on them, which change the cart and
// ask for a new quote. The chips are a list a view builds rows of, so they have a signal of their
// own and are notified only when their content changed; the rest notifies `changed`.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class PaySheetSectionHost;

class PayOffersSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a section of the pay sheet's controller")
    Q_PROPERTY(bool showsOffers READ showsOffers NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // No manual discount and not free of charge.
    Q_PROPERTY(bool pickable READ pickable NOTIFY changed)
    Q_PROPERTY(bool asksFreeItem READ asksFreeItem NOTIFY changed)
    Q_PROPERTY(bool freeItemNeedsChoice READ freeItemNeedsChoice NOTIFY changed)
    Q_PROPERTY(QString freeItemLine READ freeItemLine NOTIFY changed)
    Q_PROPERTY(bool showsPromo READ showsPromo NOTIFY changed)
    Q_PROPERTY(QString promoCode READ promoCode NOTIFY changed)
    Q_PROPERTY(bool promoApplied READ promoApplied NOTIFY changed)
    Q_PROPERTY(QString promoError READ promoError NOTIFY changed)
    // The cart holds a promo code.
    Q_PROPERTY(bool promoHeld READ promoHeld NOTIFY changed)
    Q_PROPERTY(bool manualDiscount READ manualDiscount NOTIFY changed)
    // {id, name, value, applied} in the quote's order.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged)
public:
    explicit PayOffersSection(PaySheetSectionHost &sheet);

    bool showsOffers() const { return m_shown.showsOffers; }
    QString title() const { return m_shown.title; }
    bool pickable() const { return m_shown.pickable; }
    bool asksFreeItem() const { return m_shown.asksFreeItem; }
    bool freeItemNeedsChoice() const { return m_shown.freeItemNeedsChoice; }
    QString freeItemLine() const { return m_shown.freeItemLine; }
    bool showsPromo() const { return m_shown.showsPromo; }
    QString promoCode() const { return m_shown.promoCode; }
    bool promoApplied() const { return m_shown.promoApplied; }
    QString promoError() const { return m_shown.promoError; }
    bool promoHeld() const { return m_shown.promoHeld; }
    bool manualDiscount() const { return m_shown.manualDiscount; }
    QVariantList chips() const { return m_chips; }

    // An offer chip: picks the offer, or declines every offer when it is the one applied; nothing
    // while offers may not be picked. `offerId` is the chip's "id" text; a text that is no id taps
    // nothing.
    Q_INVOKABLE void tapOffer(const QString &offerId);
    // "Choose" / "Change": asks for the free item over the sheet's `dialogHost` and quotes the
    // choice.
    Q_INVOKABLE void chooseFreeItem();
    Q_INVOKABLE void setPromoCode(const QString &text);
    // "Apply" or Enter: the typed code goes to the cart; nothing while the cart has a manual
    // discount.
    Q_INVOKABLE void applyPromo();
    // "Clear": empties the box and the cart's code.
    Q_INVOKABLE void clearPromo();

    // Works the values out again from the sheet and notifies those that changed.
    void refresh();

signals:
    void changed();
    void chipsChanged();

private:
    struct Shown {
        bool showsOffers = false;
        QString title{};
        bool pickable = false;
        bool asksFreeItem = false;
        bool freeItemNeedsChoice = false;
        QString freeItemLine{};
        bool showsPromo = false;
        QString promoCode{};
        bool promoApplied = false;
        QString promoError{};
        bool promoHeld = false;
        bool manualDiscount = false;

        bool operator==(const Shown &) const = default;
    };

    Shown shownNow() const;
    QVariantList chipsNow() const;
    bool offersPickable() const;
    bool freeItemAsked() const;
    // Opens the free item sheet and quotes the choice, when the sheet is still open.
    QCoro::Task<> askFreeItem();

    PaySheetSectionHost &m_sheet;
    Shown m_shown{};
    QVariantList m_chips{};
};
