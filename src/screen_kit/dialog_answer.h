#pragma once

// The answer of a dialog that asks for one value: given exactly once, whether the dialog is
// answered, dismissed or destroyed (its controller going without an answer gives none). It reaches
// the asking code from the event loop, never inside the dialog's own handlers, as that code may tear
// down what opened the dialog.
//
// moc cannot read the standard library headers the completion pulls in: include this header
// inside #ifndef Q_MOC_RUN.

#include "core/completion.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <optional>
#include <utility>

template <class T> class DialogAnswer {
public:
    DialogAnswer() = default;
    ~DialogAnswer() { give(std::nullopt); }
    DialogAnswer(const DialogAnswer &) = delete;
    DialogAnswer &operator=(const DialogAnswer &) = delete;

    // What the asking code awaits: the value, or none when the dialog was dismissed or went.
    Completion<std::optional<T>> completion() const { return m_completion; }
    // Given: the answer may still be on its way through the event loop.
    bool given() const { return m_given; }

    // The first call counts; later ones (a dismissal after a confirm, the end of the dialog) do nothing.
    void give(std::optional<T> value) {
        if (m_given) return;
        m_given = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion = m_completion, value = std::move(value)]() mutable {
                completion.resolve(std::move(value));
            },
            Qt::QueuedConnection);
    }

private:
    bool m_given = false;
    Completion<std::optional<T>> m_completion;
};
