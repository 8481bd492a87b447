#pragma once

// The order detail's three service actions on the shown sale: taking items back, changing how it
// was paid, and sending it to the tax authority. Each is started by its button and not awaited.
// Each follows the page's action protocol on `state` (busy with no sentence, post, merge, one
// sentence at the foot); a null `state` means the page was closed, and then the answer is dropped
// and no dialog opens. `context` is an item of the page, on whose window the dialogs open.

#include "features/sales/order_detail_state.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorotask.h>

// Reads the returnable lines, asks which come back in the return dialog and records the return,
// with a manager's PIN asked once when the service wants one.
QCoro::Task<> returnOrderItems(QPointer<OrderDetailState> state, QPointer<QQuickItem> context);
// Asks for the new method in the change dialog and records it, with a manager's PIN asked once
// when the service wants one.
QCoro::Task<> changeOrderPaymentMethod(QPointer<OrderDetailState> state, QPointer<QQuickItem> context);
// Files the sale's invoice with the tax authority.
QCoro::Task<> sendOrderToAuthority(QPointer<OrderDetailState> state);
