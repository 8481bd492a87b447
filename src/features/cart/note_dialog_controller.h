#pragma once

// The note dialog: the cashier writes, changes or removes a cart line's note for the kitchen. On a
// line of several units without a note yet, the note may go on one unit only. The note's trimming
// and the split belong to the cart controller; the dialog only collects the text and the choice.
// NoteDialog.qml is its view.

#include "domain/cart_line.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class CartController;
class QQuickItem;

class NoteDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openNoteDialog")
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    // "12/120" under the field.
    Q_PROPERTY(QString counter READ counter NOTIFY stateChanged)
    // "Which of the 3?" with "All 3" and "Just one": only on a line of several units without a note.
    Q_PROPERTY(bool asksWhich READ asksWhich CONSTANT)
    Q_PROPERTY(QString question READ question CONSTANT)
    Q_PROPERTY(QString allLabel READ allLabel CONSTANT)
    Q_PROPERTY(bool justOne READ justOne NOTIFY stateChanged)
    // The line has a note: "Remove note" is offered.
    Q_PROPERTY(bool hasNote READ hasNote CONSTANT)
public:
    static constexpr int maxCharacters = 120;

    // The cart outlives the controller, or the controller changes nothing.
    NoteDialogController(CartLine line, CartController &cart, QObject *parent = nullptr);

    // The field's text after an edit: kept when it has at most 120 characters (as a reader counts
    // them: an emoji or an accented letter is one), else cut to the first 120; a field already
    // full refuses more.
    static QString keptNote(const QString &edited, const QString &current);
    static int characterCount(const QString &text);

    QString caption() const { return m_line.title(); }
    QString text() const { return m_text; }
    QString counter() const;
    bool asksWhich() const;
    QString question() const;
    QString allLabel() const;
    bool justOne() const { return m_justOne; }
    bool hasNote() const;

    // The view reports every edit of the field; the field then shows `text`.
    Q_INVOKABLE void edit(const QString &text);
    Q_INVOKABLE void chooseJustOne(bool justOne);
    // "Save" and Enter.
    Q_INVOKABLE void apply();
    // "Remove note".
    Q_INVOKABLE void removeNote();

public slots:
    // "Cancel", and the dialog closed any other way: nothing changes.
    void cancel();

signals:
    void stateChanged();
    void closeRequested();

private:
    CartLine m_line;
    QPointer<CartController> m_cart;
    QString m_text;
    bool m_justOne = false;
};

// Shows the dialog for `line` on the window of `context` and completes when it closes. Throws
// std::invalid_argument when `context` is not shown in a window.
QCoro::Task<> openNoteDialog(QQuickItem *context, CartLine line, CartController &cart);
