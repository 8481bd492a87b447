#pragma once

// The character filter of amount fields: only the digits 0 to 9 and "." stay, whether typed or
// pasted; anything else is dropped where it was entered and the cursor stays after what was kept.
// It never refuses input: "12.5.3" passes, and reading the number is up to the form.

#include <QValidator>
#include <QtQml/qqmlregistration.h>

class AmountFilter : public QValidator {
    Q_OBJECT
    QML_ELEMENT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};
