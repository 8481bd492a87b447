#pragma once

// The rows a half-and-half pizza prints on the service's pages (receipt, bill, kitchen ticket):
// each half by name with its own options under it, whether the pizza is a line of its own or a
// pick inside a deal.

#include "local_service/demo_data.h"

#include <QStringList>

namespace local_service {

// The rows of the "halves" of `of` (a line or a deal's pick, as the service lists it), each
// starting with `indent`; none when it is not halved.
QStringList halfLines(const Json &of, const QString &indent);

} // namespace local_service
