/*
 * Forwards QML's calls to the free functions of the same name; the leading :: keeps each method
 * from calling itself.
 */
#include "features/cart/till_sheets.h"

#include "features/cart/discount_sheet_controller.h"
#include "features/cart/open_sale_details.h"

void TillSheets::openDiscountSheet(QQuickItem *context) { auto showing = ::openDiscountSheet(context); }

void TillSheets::openSaleDetails(QQuickItem *context) { auto showing = ::openSaleDetails(context); }
