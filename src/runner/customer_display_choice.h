#pragma once

// Where the customer display goes. The choice is "auto" (the first screen the till's window is not
// on), "none" (no display), or the name of a screen. Given on the command line with
// `--customer-display <choice>` (or `--customer-display=<choice>`) it is remembered, like the
// window's placement, and used at every start until another is given.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

namespace customer_display_choice {
inline constexpr char automatic[] = "auto";
inline constexpr char none[] = "none";
} // namespace customer_display_choice

// The option that gives the choice.
inline constexpr char customerDisplayOption[] = "--customer-display";
// The option the host program is started again with to be the display on one screen:
// `--as-customer-display <screen name>`.
inline constexpr char customerDisplayWindowOption[] = "--as-customer-display";
// Settings value that holds the remembered choice.
inline constexpr const char *customerDisplayValue = "CustomerDisplay";

// The value given to `option` as "<option> <value>" or "<option>=<value>"; the last one counts. None
// when it is not given or given without a value.
std::optional<QString> optionValue(const QList<QByteArray> &arguments, const char *option);

// The choice `given` on the command line, remembered in `settings`; without one the remembered
// choice, "auto" when there is none.
QString chooseCustomerDisplay(QSettings &settings, const std::optional<QString> &given);

// The screen `choice` puts the display on, among `screens` (names, in the system's order) while the
// till's window is on `tillScreen`; empty when the display is off or its screen is not attached.
QString customerDisplayScreen(const QString &choice, const QStringList &screens, const QString &tillScreen);
