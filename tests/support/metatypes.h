#pragma once

// Qt Test data columns of the project's types that tests of several files use, declared once
// here: a test folder's sources compile together, where a second declaration of one type would
// not build. Outside types are declared in outside_metatypes.h.

#include "core/api_failure.h"
#include "core/tavrilo_api.h"
#include "domain/cart.h"
#include "domain/pricing/payment_split.h"
#include "features/printing/printer_records.h"
#include "support/fake_service.h"
#include "support/outside_metatypes.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class CartController;

Q_DECLARE_METATYPE(ApiFailureKind)
Q_DECLARE_METATYPE(AnswerBody)
Q_DECLARE_METATYPE(Cart)
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(LocalPrinter)
Q_DECLARE_METATYPE(QList<LocalPrinter>)
Q_DECLARE_METATYPE(std::optional<LocalPrinter>)
Q_DECLARE_METATYPE(PaymentAmounts)
// Steps a test takes on the cart controller before it looks.
Q_DECLARE_METATYPE(std::function<void(CartController &)>)
