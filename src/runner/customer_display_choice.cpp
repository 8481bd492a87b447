#include "runner/customer_display_choice.h"

#include <QSettings>

std::optional<QString> optionValue(const QList<QByteArray> &arguments, const char *option) {
    const QByteArray name(option);
    const QByteArray withValue = name + '=';
    std::optional<QString> value;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QByteArray &argument = arguments[at];
        if (argument == name && at + 1 < arguments.size())
            value = QString::fromUtf8(arguments[++at]);
        else if (argument.startsWith(withValue))
            value = QString::fromUtf8(argument.mid(withValue.size()));
    }
    if (value && value->trimmed().isEmpty()) return std::nullopt;
    return value;
}

QString chooseCustomerDisplay(QSettings &settings, const std::optional<QString> &given) {
    if (given) {
        settings.setValue(QLatin1String(customerDisplayValue), *given);
        return *given;
    }
    const QVariant remembered = settings.value(QLatin1String(customerDisplayValue));
    if (remembered.typeId() == QMetaType::QString && !remembered.toString().isEmpty())
        return remembered.toString();
    return QString::fromLatin1(customer_display_choice::automatic);
}

QString customerDisplayScreen(const QString &choice, const QStringList &screens, const QString &tillScreen) {
    if (choice == QLatin1String(customer_display_choice::none)) return {};
    if (choice == QLatin1String(customer_display_choice::automatic)) {
        for (const QString &screen : screens)
            if (screen != tillScreen) return screen;
        return {};
    }
    // A screen named by the cashier is used as it is, even the till's own.
    return screens.contains(choice) ? choice : QString();
}
