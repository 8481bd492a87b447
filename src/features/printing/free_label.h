#pragma once

// How a free item's offer is named on paper and on screen.

#include <QString>
#include <QStringView>

// "Free" for no name; a name that already starts with "free" (any case) as it stands; any other
// name after "Free · ". The name is trimmed first.
QString freeLabel(QStringView name);
