#pragma once

// The prints of the pay sheet's sale as the paid view follows them: the receipt and the kitchen's
// jobs started after the sale (by the after-sale service or the offline hold), their outcomes,
// and printing again, where the kitchen prints only what failed.

#include "features/printing/kitchen_ticket_document.h"
#include "features/printing/print_outcome.h"
#include "features/printing/receipt_document.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <tuple>
#include <vector>

class PaySheetSectionHost;

class PayPrintsSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a section of the pay sheet's controller")
    Q_PROPERTY(bool canPrintAgain READ canPrintAgain NOTIFY changed)
    Q_PROPERTY(bool printingReceipt READ printingReceipt NOTIFY changed)
    Q_PROPERTY(bool hasReceiptOutcome READ hasReceiptOutcome NOTIFY changed)
    Q_PROPERTY(bool receiptPrinted READ receiptPrinted NOTIFY changed)
    Q_PROPERTY(QString receiptSentence READ receiptSentence NOTIFY changed)
    Q_PROPERTY(QString kitchenNote READ kitchenNoteText NOTIFY changed)
    Q_PROPERTY(bool kitchenFailed READ kitchenFailed NOTIFY changed)
    Q_PROPERTY(bool printingKitchen READ printingKitchen NOTIFY changed)
public:
    struct State {
        // The client UUID the sale was saved under, which its kitchen jobs' outcomes carry.
        QString sale{};
        // The service's kitchen jobs of the saved sale, each an object; after a print, the ones
        // that failed.
        std::vector<nlohmann::ordered_json> kitchenJobs{};
        // Set only for a sale held on the till.
        std::optional<ReceiptDocument> offlineReceipt{};
        // The kitchen slips built on the till; after a print, the ones that failed.
        QList<KitchenSlip> kitchenSlips{};
        bool printingReceipt = false;
        std::optional<PrintOutcome> receiptOutcome{};
        std::optional<QString> kitchenNote{};
        bool kitchenFailed = false;
        bool printingKitchen = false;
    };

    static inline const QString kitchenPrintedNote = QStringLiteral("Kitchen ticket printed.");

    // Follows the prints of the sheet's sale, whoever started them.
    explicit PayPrintsSection(PaySheetSectionHost &sheet);

    const State &state() const { return m_state; }

    bool canPrintAgain() const;
    bool printingReceipt() const { return m_state.printingReceipt; }
    bool hasReceiptOutcome() const { return m_state.receiptOutcome.has_value(); }
    bool receiptPrinted() const { return m_state.receiptOutcome && m_state.receiptOutcome->ok; }
    QString receiptSentence() const;
    QString kitchenNoteText() const { return m_state.kitchenNote.value_or(QString()); }
    bool kitchenFailed() const { return m_state.kitchenFailed; }
    bool printingKitchen() const { return m_state.printingKitchen; }

    // The sale saved on the service under the client UUID `sale`: the after-sale service started
    // its receipt when it has an order ID, and these kitchen jobs.
    void savedOnline(const QString &sale, bool hasOrderId, std::vector<nlohmann::ordered_json> kitchenJobs);
    // The sale held on the till: the offline hold started this receipt and these slips.
    void heldHere(std::optional<ReceiptDocument> receipt, QList<KitchenSlip> slips);

    // The paid view's "Print again" and "Kitchen slip again"; the kitchen prints only what failed.
    Q_INVOKABLE void printReceipt();
    Q_INVOKABLE void printKitchen();

    // Notifies the values when one of them changed, the sale's order ID or reference too.
    void refresh();

signals:
    void changed();

private:
    void receiptEnded(const PrintOutcome &outcome);
    void kitchenEnded(const QList<PrintOutcome> &outcomes);
    void publish(State next);

    PaySheetSectionHost &m_sheet;
    State m_state{};
    // What the view was last told, in the order of the properties.
    std::tuple<bool, bool, bool, bool, QString, QString, bool, bool> m_shown{};
};
