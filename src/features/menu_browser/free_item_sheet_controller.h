#pragma once

// The free item sheet as its view draws it: the choice sections (the axes, then the choosable
// options), the modifier groups of the chosen option, the missing group's message and the confirm
// button. `pickFreeItem` opens it and completes with the cashier's choice, or nothing.

#include "features/menu_browser/free_item_sheet.h"

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class FreeItemSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by pickFreeItem")
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY stateChanged)
    Q_PROPERTY(QString missingText READ missingText NOTIFY stateChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY stateChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY stateChanged)
public:
    explicit FreeItemSheetController(FreeItemSheet sheet, QObject *parent = nullptr);

    const FreeItemSheet &sheet() const { return m_sheet; }
    // "3 free" for a gift of 2 units or more, else "".
    QString subtitle() const;
    // [{kind: "axis" | "pick" | "group", key, title, chips: [{key, label, price, selected, id}], index}]
    QVariantList sections() const;
    // "Choose Sauce." while a required group lacks its modifiers, else "".
    QString missingText() const;
    // The chosen option's product name, "Choose" before one is chosen.
    QString confirmText() const;
    bool canConfirm() const { return m_sheet.canConfirm(); }

    // A chip of section `kind`: an axis value (`index` the axis), an option's variant, or a group's
    // modifier (`index` the group id); `index` and `id` are the section's and the chip's texts, and
    // a text that is no id taps nothing.
    Q_INVOKABLE void tap(const QString &kind, const QString &index, const QString &id);
    Q_INVOKABLE void confirm();

signals:
    void stateChanged();
    void confirmed(const FreeItemChoice &choice);
    void closeRequested();

private:
    FreeItemSheet m_sheet;
};

// Opens the sheet over the window of `context` and completes when it closes: the choice, or
// nothing when it was closed without confirming.
QCoro::Task<std::optional<FreeItemChoice>> pickFreeItem(QQuickItem *context, FreeGift gift,
                                                        std::shared_ptr<const Menu> menu,
                                                        std::vector<std::int64_t> freeModifierIds,
                                                        std::optional<std::int64_t> freeVariantId);
