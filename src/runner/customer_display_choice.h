#pragma once

// Where the customer display goes. The choice is "auto" (the first screen the till's window is not
// on), "none" (no display), or a screen: its name, or its key where names collide (see screenKeys). Given on
// the command line with
// `--customer-display <choice>` (or `--customer-display=<choice>`) it is remembered, like the
// window's placement, and used at every start until another is given.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QScreen;
class QSettings;

namespace customer_display_choice {
inline constexpr char automatic[] = "auto";
inline constexpr char none[] = "none";
} // namespace customer_display_choice

// The option that gives the choice.
inline constexpr char customerDisplayOption[] = "--customer-display";
// The option the host program is started again with to be the display on one screen:
// `--as-customer-display <screen key>`.
inline constexpr char customerDisplayWindowOption[] = "--as-customer-display";
// Settings value that holds the remembered choice.
inline constexpr const char *customerDisplayValue = "CustomerDisplay";

// The value given to `option` as "<option> <value>" or "<option>=<value>"; the last one counts. None
// when it is not given or given without a value.
std::optional<QString> optionValue(const QList<QByteArray> &arguments, const char *option);

// The choice `given` on the command line, remembered in `settings`; without one the remembered
// choice, "auto" when there is none.
QString chooseCustomerDisplay(QSettings &settings, const std::optional<QString> &given);

// A screen as the system lists it.
struct ScreenPlace {
    QString name;
    QRect geometry;
};

QList<ScreenPlace> screenPlaces(const QList<QScreen *> &screens);

// What tells `screens` apart, one key each in their order: the name, or where two screens carry the
// same name (two X screens are both "screen"), the name and the geometry, "screen 1920x1080+1920+0".
// Screens alike in both show the same picture, and share a key.
QStringList screenKeys(const QList<ScreenPlace> &screens);

// The key of the screen `choice` puts the display on, among `screens` (in the system's order) while
// the till's window is on the screen keyed `tillScreen`; empty when the display is off or its screen
// is not attached. A name that several screens carry picks the first of them the till is not on.
QString customerDisplayScreen(const QString &choice, const QList<ScreenPlace> &screens,
                              const QString &tillScreen);

// Why `choice` puts the display on no screen though one was asked for; empty when it picks one, is
// "none", or is "auto" with one screen (nothing to show it on was asked for).
QString customerDisplayMissing(const QString &choice, const QList<ScreenPlace> &screens,
                               const QString &tillScreen);
