/*
 * Turns the command line, the remembered setting and the attached screens into the key of one
 * screen, or into a sentence saying why there is none. The option's value is read first and
 * settled against the settings; the choice is then matched against the screen list and the till's
 * own key. A key depends on which names collide, so keys are comparable only when they come from
 * the same screen list.
 */
#include "runner/customer_display_choice.h"

#include <QScreen>
#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

std::optional<QString> optionValue(const QList<QByteArray> &arguments, const char *option) {
    const QByteArray name(option);
    const QByteArray withValue = name + '=';
    std::optional<QString> value;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QByteArray &argument = arguments[at];
        // The next argument is taken as the value whatever it looks like: "--customer-display
        // --other" gives "--other". As the last argument the bare option has no value and leaves
        // an earlier one standing.
        if (argument == name && at + 1 < arguments.size())
            value = QString::fromUtf8(arguments[++at]);
        else if (argument.startsWith(withValue))
            value = QString::fromUtf8(argument.mid(withValue.size()));
    }
    // A blank last value counts as none, even when an earlier one was usable.
    if (value && value->trimmed().isEmpty()) return std::nullopt;
    return value;
}

QString chooseCustomerDisplay(QSettings &settings, const std::optional<QString> &given) {
    if (given) {
        // Stored without a check that such a screen is attached, so a screen that is absent now
        // can be chosen for later.
        settings.setValue(QLatin1String(customerDisplayValue), *given);
        return *given;
    }
    const QVariant remembered = settings.value(QLatin1String(customerDisplayValue));
    if (remembered.typeId() == QMetaType::QString && !remembered.toString().isEmpty())
        return remembered.toString();
    return QString::fromLatin1(customer_display_choice::automatic);
}

QList<ScreenPlace> screenPlaces(const QList<QScreen *> &screens) {
    QList<ScreenPlace> places;
    for (const QScreen *screen : screens)
        places.append({screen->name(), screen->geometry()});
    return places;
}

QStringList screenKeys(const QList<ScreenPlace> &screens) {
    QStringList keys;
    for (const ScreenPlace &screen : screens) {
        // The count includes the screen itself, so a name is shared only from two on.
        const bool shared = std::count_if(screens.begin(), screens.end(), [&](const ScreenPlace &other) {
                                return other.name == screen.name;
                            }) > 1;
        const QRect &at = screen.geometry;
        keys.append(shared ? u"%1 %2x%3+%4+%5"_s.arg(screen.name)
                                 .arg(at.width())
                                 .arg(at.height())
                                 .arg(at.x())
                                 .arg(at.y())
                           : screen.name);
    }
    return keys;
}

QString customerDisplayScreen(const QString &choice, const QList<ScreenPlace> &screens,
                              const QString &tillScreen) {
    if (choice == QLatin1String(customer_display_choice::none)) return {};
    const QStringList keys = screenKeys(screens);
    if (choice == QLatin1String(customer_display_choice::automatic)) {
        // Screens that share the till's key are passed over. When the till's key is empty, the
        // first screen is taken.
        for (const QString &key : keys)
            if (key != tillScreen) return key;
        return {};
    }
    // A screen named by the cashier is used as it is, even the till's own.
    if (keys.contains(choice)) return choice;
    // Only a name carried by several screens can still match here, since a unique name is its own
    // key. The till's key is returned only when no screen of that name has another.
    QString named;
    for (qsizetype at = 0; at < screens.size(); ++at) {
        if (screens[at].name != choice) continue;
        if (keys[at] != tillScreen) return keys[at];
        named = keys[at];
    }
    return named;
}

QString customerDisplayMissing(const QString &choice, const QList<ScreenPlace> &screens,
                               const QString &tillScreen) {
    if (choice == QLatin1String(customer_display_choice::none) ||
        !customerDisplayScreen(choice, screens, tillScreen).isEmpty())
        return {};
    const QString attached = screenKeys(screens).join(u", "_s);
    if (choice != QLatin1String(customer_display_choice::automatic))
        return u"No screen called \"%1\" is attached (attached: %2)."_s.arg(choice, attached);
    if (screens.size() < 2) return {};
    return u"Every attached screen shows the till's own picture (attached: %1)."_s.arg(attached);
}
