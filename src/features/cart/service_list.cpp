/*
 * Defines the log category ServiceList uses when a read throws.
 */
#include "features/cart/service_list.h"

Q_LOGGING_CATEGORY(lcServiceList, "tavrilo.servicelist")
