#pragma once

// The discount sheet: a manual discount on the whole bill (a percent or an amount, within the
// company's cap), a write-off of the whole bill with its reason, or either taken off again. A
// manager's PIN is asked where the shop's rules want one; the result goes into the cart and the
// sheet closes. A refused or incomplete attempt keeps the sheet open with its reason.

#include "core/registry.h"
#include "domain/manual_discount.h"
#include "features/auth/approvals.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CartController;

class DiscountSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openDiscountSheet")
    Q_PROPERTY(QString mode READ mode NOTIFY stateChanged)
    Q_PROPERTY(QString value READ value NOTIFY stateChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString valueLabel READ valueLabel NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(QString capText READ capText NOTIFY stateChanged)
    Q_PROPERTY(bool writtenOff READ writtenOff NOTIFY stateChanged)
    Q_PROPERTY(QString writtenOffText READ writtenOffText NOTIFY stateChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY stateChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY stateChanged)
public:
    struct DiscountSheetState {
        QString mode = QStringLiteral("percent");
        QString value;
        QString reason;
        bool busy = false;
        std::optional<QString> error;
    };

    static inline const QString nothingTypedMessage = QStringLiteral("Type how much to take off.");
    static inline const QString noReasonMessage = QStringLiteral("Say why the bill is being written off.");

    // Starts from the registry's cart. `context` is the item the manager PIN dialog opens over.
    DiscountSheetController(Registry &registry, QQuickItem *context, QObject *parent = nullptr);

    const DiscountSheetState &state() const { return m_state; }
    QString mode() const { return m_state.mode; }
    QString value() const { return m_state.value; }
    QString reason() const { return m_state.reason; }
    bool busy() const { return m_state.busy; }
    QString error() const { return m_state.error.value_or(QString()); }
    QString valueLabel() const;
    QString symbol() const;
    QString capText() const;
    bool writtenOff() const;
    QString writtenOffText() const;
    // "10% off — Regular customer" while the cart has a discount, else "".
    QString currentText() const;
    bool hasLines() const;

    // Keeps only the characters of "[0-9.]"; the field shows `value` afterwards.
    static QString keptFigures(const QString &typed);

    Q_INVOKABLE void setMode(const QString &mode);
    Q_INVOKABLE void editValue(const QString &text);
    Q_INVOKABLE void editReason(const QString &text);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void writeOff();
    Q_INVOKABLE void removeDiscount();
    Q_INVOKABLE void removeWriteOff();

signals:
    void stateChanged();
    void closeRequested();

private:
    Registry *registry() const;
    CartController *cart() const;
    QString role() const;
    QCoro::Task<> withApproval(ApprovalAction action, std::function<void(const Approval &)> change,
                               QString prompt, std::optional<double> discountPercent);
    void publish(DiscountSheetState next);
    void fail(const QString &message);

    QPointer<Registry> m_registry;
    QPointer<QQuickItem> m_context;
    DiscountSheetState m_state;
};

// Opens the sheet over the window of `context` and completes when it closes; everything it does
// goes into the cart.
QCoro::Task<> openDiscountSheet(QQuickItem *context);
