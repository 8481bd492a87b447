#pragma once

// moc cannot read the standard library headers the completion pulls in.
#ifndef Q_MOC_RUN
#include "screen_kit/dialog_answer.h"
#endif

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The reset's two questions: "This till cannot be reset yet" (only "OK") and "Reset this till to
// new?" ("Keep it" or "Reset").
class ResetDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reset section")
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    explicit ResetDialogController(QString text, QObject *parent = nullptr)
        : QObject(parent), m_text(std::move(text)) {}
    Completion<std::optional<bool>> answer() const { return m_answer.completion(); }
    QString text() const { return m_text; }

    Q_INVOKABLE void confirm();

public slots:
    // "Keep it", "OK", and the dialog closed any other way.
    void cancel();

signals:
    void closeRequested();

private:
    QString m_text;
    DialogAnswer<bool> m_answer;
};
