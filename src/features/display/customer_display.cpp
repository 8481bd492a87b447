#include "features/display/customer_display.h"

QCoro::Task<> CustomerDisplay::show(DisplayState, Brand) { co_return; }
