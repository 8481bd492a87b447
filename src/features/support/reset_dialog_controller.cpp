/*
 * Gives the pending answer first, then asks the dialog to close.
 */
#include "features/support/reset_dialog_controller.h"

void ResetDialogController::confirm() {
    m_answer.give(true);
    emit closeRequested();
}

void ResetDialogController::cancel() {
    m_answer.give(false);
    emit closeRequested();
}
