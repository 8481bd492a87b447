#pragma once

// The version answer as a column of data-driven tests, declared once for the folder.

#include "features/support/app_update.h"

#include <QMetaType>

Q_DECLARE_METATYPE(AppUpdate)
