/*
 * Collects a note's text and the one-or-all choice, and hands both to the cart only on apply().
 * Length is counted in graphemes, not UTF-16 units, by both the counter and the limit, so they
 * agree. The questions about the line are answered from the copy taken at opening, so they stay
 * the same while the text is edited.
 */
#include "features/cart/note_dialog_controller.h"

#include "domain/cart_controller.h"
#include "screen_kit/qml_dialog.h"
#include "screen_kit/sheet_end.h"

#include <QTextBoundaryFinder>

#include <memory>

namespace {
const QString noteDialogFile = QStringLiteral("features/cart/NoteDialog.qml");

// Where the first `count` characters of `text` end, in UTF-16 units.
qsizetype noteCharactersEnd(const QString &text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        // A text with fewer than `count` characters runs out of boundaries, and the end found
        // last, its full length, is returned.
        if (next < 0) break;
        end = next;
    }
    return end;
}

bool lineHasNote(const CartLine &line) { return line.notes() && !line.notes()->isEmpty(); }
} // namespace

NoteDialogController::NoteDialogController(CartLine line, CartController &cart, QObject *parent)
    : QObject(parent), m_line(std::move(line)), m_cart(&cart), m_text(m_line.notes().value_or(QString())) {}

int NoteDialogController::characterCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary after the start closes one character, so an empty text counts 0.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// With 10 characters in the field, a paste that makes 125 is cut to the first 120. With 120
// already there, the same edit is refused whole, so typing in the middle does not push out the
// end.
QString NoteDialogController::keptNote(const QString &edited, const QString &current) {
    if (characterCount(edited) <= maxCharacters) return edited;
    if (characterCount(current) >= maxCharacters) return current;
    return edited.left(noteCharactersEnd(edited, maxCharacters));
}

QString NoteDialogController::counter() const {
    return QStringLiteral("%1/%2").arg(characterCount(m_text)).arg(maxCharacters);
}

bool NoteDialogController::asksWhich() const { return m_line.quantity() > 1 && !lineHasNote(m_line); }

QString NoteDialogController::question() const {
    return QStringLiteral("Which of the %1?").arg(m_line.quantity());
}

QString NoteDialogController::allLabel() const { return QStringLiteral("All %1").arg(m_line.quantity()); }

bool NoteDialogController::hasNote() const { return lineHasNote(m_line); }

void NoteDialogController::edit(const QString &text) {
    m_text = keptNote(text, m_text);
    // Always told, so a refused edit puts the field back to the kept text.
    emit stateChanged();
}

void NoteDialogController::chooseJustOne(bool justOne) {
    // On a line that does not ask, the choice stays at all units.
    if (!asksWhich() || m_justOne == justOne) return;
    m_justOne = justOne;
    emit stateChanged();
}

void NoteDialogController::apply() {
    // The line is found by the key it had at opening. If the cart is gone, the dialog just closes.
    if (m_cart) m_cart->setNote(m_line.key(), m_text, asksWhich() && m_justOne);
    emit closeRequested();
}

void NoteDialogController::removeNote() {
    // No value, rather than an empty text, stands for a removed note.
    if (m_cart) m_cart->setNote(m_line.key(), std::nullopt);
    emit closeRequested();
}

void NoteDialogController::cancel() { emit closeRequested(); }

QCoro::Task<> openNoteDialog(QQuickItem *context, CartLine line, CartController &cart) {
    auto controller = std::make_unique<NoteDialogController>(std::move(line), cart);
    QObject *dialog = openQmlDialog(context, noteDialogFile, std::move(controller), "the note dialog");
    co_await openUntilEnded(dialog);
}
