/*
 * Holds what is typed and chosen on the cash movement sheet, decides when it may be saved and
 * carries the save through. The setters copy the state, change the copy and publish it, and the
 * sheet's properties are worked out from it again. A save goes through saveWith, which records or
 * edits by way of the service and ends in a result, in an error on the state, or in a manager's
 * PIN and one more run with the token. The function at the end ties the form's life to the sheet
 * and hands back the result.
 */
#include "features/cash_movements/cash_movement_sheet_form.h"

#include "core/app_state.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "domain/menu_bundle.h"
#include "domain/offline_approval.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/cash_movements/cash_movement_service.h"
#include "features/shifts/current_shift.h"
#include "screen_kit/qml_module.h"
#include "screen_kit/sheet_end.h"

#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>

#include <exception>

CashMovementSheetForm::CashMovementSheetForm(Registry &registry, CashDirection direction,
                                             std::optional<CashMove> editing, QObject *parent)
    : QObject(parent), m_registry(&registry), m_editing(std::move(editing)) {
    readShop(registry);
    // A change starts from this argument too, not from the movement's own direction, so the caller
    // has to pass the direction that the movement has.
    m_state.direction = direction;
    // A new movement starts without a reason, which keeps ready() false until one is chosen.
    if (m_editing) m_state.reasonId = m_editing->reasonId;
    m_state.amount = startAmount();
    m_state.note = startNote();
}

// Read once at construction: the open sheet keeps these reasons even if the bundle changes.
// Without a menu the symbol keeps its default.
void CashMovementSheetForm::readShop(Registry &registry) {
    m_shopReasons = registry.read(cashMovementReasonsProvider).value();
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    if (menu) m_symbol = menu->currencySymbol;
}

// Null once the registry is gone or torn down; saveWith then stops before it changes anything.
Registry *CashMovementSheetForm::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void CashMovementSheetForm::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

QString CashMovementSheetForm::title() const {
    if (m_editing) return QStringLiteral("Change ") + m_editing->number;
    return cash_direction::label(m_state.direction);
}

QString CashMovementSheetForm::subtitle() const {
    return cashIn()
               ? QStringLiteral(
                     "Cash put into the drawer. The drawer will be expected to hold this much more.")
               : QStringLiteral(
                     "Cash taken out of the drawer. The drawer will be expected to hold this much less.");
}

QString CashMovementSheetForm::startAmount() const {
    // QString::number writes a point whatever the locale, which figureOf reads back: 12.5 starts
    // as "12.50".
    return m_editing ? QString::number(m_editing->amount, 'f', 2) : QString();
}

QList<CashMovementReason> CashMovementSheetForm::offered() const {
    QList<CashMovementReason> out;
    for (const CashMovementReason &reason : m_shopReasons)
        if (reason.allows(m_state.direction)) out.append(reason);
    // A reason the shop has since taken off its list still stands for the movement it was given.
    if (m_editing && m_editing->reasonId && m_editing->direction == m_state.direction) {
        // Looked for in the filtered list, so a reason the shop still has but now allows only the
        // other way counts as missing and is put first as well.
        const bool listed = std::ranges::any_of(
            out, [&](const CashMovementReason &r) { return r.id == *m_editing->reasonId; });
        if (!listed)
            out.prepend({.id = *m_editing->reasonId,
                         .name = m_editing->reason,
                         .direction = cash_direction::wire(m_state.direction)});
    }
    return out;
}

QVariantList CashMovementSheetForm::reasons() const {
    QVariantList out;
    // The id goes out as text and chooseReason parses it back, since a QML number cannot hold
    // every 64-bit id exactly.
    for (const CashMovementReason &reason : offered())
        out.append(QVariantMap{{QStringLiteral("id"), json_values::idText(reason.id)},
                               {QStringLiteral("name"), reason.name},
                               {QStringLiteral("selected"), m_state.reasonId == reason.id}});
    return out;
}

std::optional<double> CashMovementSheetForm::figureOf(const QString &typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    // Read with a point as the decimal sign whatever the till's locale: " 12.50 " gives 12.5,
    // while "abc" gives nothing. Rounding is left to the service.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !Money::isPayable(value)) return std::nullopt;
    return value;
}

bool CashMovementSheetForm::ready() const {
    if (m_state.saving || !figureOf(m_state.amount) || !m_state.reasonId) return false;
    const QList<CashMovementReason> listed = offered();
    // A chosen id is not enough: it must be among the reasons offered for the present direction,
    // because chooseReason takes any whole id.
    if (!std::ranges::any_of(listed, [&](const CashMovementReason &r) { return r.id == *m_state.reasonId; }))
        return false;
    return !m_editing || !m_state.why.trimmed().isEmpty();
}

QString CashMovementSheetForm::saveLabel() const {
    if (m_state.saving) return QStringLiteral("Saving…");
    if (m_editing) return QStringLiteral("Save the change");
    return QStringLiteral("Record ") + cash_direction::label(m_state.direction).toLower();
}

void CashMovementSheetForm::setCashIn(bool in) {
    const CashDirection direction = in ? CashDirection::cashIn : CashDirection::cashOut;
    if (!m_editing || direction == m_state.direction) return;
    State next = m_state;
    next.direction = direction;
    // offered() reads m_state, so the new direction must be in place before the reason is tested.
    // A reason marked "both" survives the turn; one marked "in" is dropped on turning to cash out,
    // and ready() is false until another is chosen.
    publish(std::move(next));
    // A reason that does not go this way round is dropped, so it cannot be saved by mistake.
    const QList<CashMovementReason> listed = offered();
    if (m_state.reasonId && !std::ranges::any_of(listed, [&](const CashMovementReason &r) {
            return r.id == *m_state.reasonId;
        })) {
        State dropped = m_state;
        dropped.reasonId.reset();
        publish(std::move(dropped));
    }
}

void CashMovementSheetForm::chooseReason(const QString &id) {
    const std::optional<std::int64_t> reason = json_values::wholeId(id);
    if (!reason) return;
    State next = m_state;
    next.reasonId = *reason;
    publish(std::move(next));
}

void CashMovementSheetForm::setAmount(const QString &amount) {
    // Unchanged text sends no signal, so a field that writes back the value it was just given does
    // not start another round.
    if (amount == m_state.amount) return;
    State next = m_state;
    next.amount = amount;
    publish(std::move(next));
}

void CashMovementSheetForm::setNote(const QString &note) {
    if (note == m_state.note) return;
    State next = m_state;
    next.note = note;
    publish(std::move(next));
}

void CashMovementSheetForm::setWhy(const QString &why) {
    if (why == m_state.why) return;
    State next = m_state;
    next.why = why;
    publish(std::move(next));
}

void CashMovementSheetForm::save(QQuickItem *host) {
    if (!ready()) return;
    // The task object goes when this returns, but a QCoro task starts at once and runs on without
    // it. That is why saveWith has to watch for the form and the host disappearing.
    auto saving = saveWith(std::nullopt, QPointer<QQuickItem>(host));
}

// The token is empty on the first run and set on the run that follows a manager's approval.
QCoro::Task<> CashMovementSheetForm::saveWith(std::optional<QString> token, QPointer<QQuickItem> host) {
    QPointer self(this);
    Registry *r = registry();
    const std::optional<double> figure = figureOf(m_state.amount);
    if (!r || !figure || !m_state.reasonId) co_return;
    const GenerationGuard generation(*r);
    // Copied before the waits, so the whole attempt speaks of the same drawer even if the shift
    // changes meanwhile.
    const std::optional<LocalShift> drawer = r->read(currentShiftProvider).state();
    std::optional<CashMovementReason> reason;
    for (const CashMovementReason &listed : offered())
        if (listed.id == *m_state.reasonId) reason = listed;
    if (!reason) co_return;

    // Published before the first wait, so a second press meanwhile finds ready() false and sends
    // nothing twice.
    State busy = m_state;
    busy.saving = true;
    busy.error.reset();
    publish(std::move(busy));

    if (!m_editing && !drawer) {
        State refused = m_state;
        refused.saving = false;
        refused.error = noDrawerMessage;
        publish(std::move(refused));
        co_return;
    }

    CashMovementService &service = r->read(cashMovementServiceProvider);
    bool askManager = false;
    std::optional<QString> failure;
    try {
        std::optional<CashMove> saved;
        if (!m_editing) {
            auto recording = service.record(m_state.direction, m_state.note, r->read(linkProvider).online(),
                                            *reason, r->read(cashierNameProvider), *figure, *drawer);
            saved = co_await recording;
        } else {
            // A change goes to the service or nowhere: with no link it is not sent at all. One that
            // went and got no answer is read back by the service rather than said to need the link.
            if (!r->read(linkProvider).online())
                throw ApiFailure(ApiFailureKind::offline, needsInternetMessage);
            // With no open drawer the shift id is empty, and an answer without the movement then
            // cannot be read back and fails as unknown.
            auto editing =
                service.edit(*m_editing, token, m_state.direction, m_state.note, reason->id, *figure,
                             m_state.why.trimmed(), drawer ? drawer->serverId : std::nullopt);
            saved = co_await editing;
        }
        // The form may have been destroyed during the wait, so this test comes before members are
        // touched.
        if (!self || !generation) co_return;
        // Set before finished is sent, because openCashMovementSheet reads it once the sheet has
        // ended.
        m_result = std::move(saved);
        State done = m_state;
        done.saving = false;
        publish(std::move(done));
        emit finished();
        co_return;
    } catch (const ApiFailure &apiFailure) {
        // A new movement out of reach is held on the till.
        const std::optional<QString> offline = m_editing ? std::optional(needsInternetMessage) : std::nullopt;
        // Only a run without a token may ask for a manager. A refusal of the token itself is shown
        // as an error, so the PIN is not asked for in a loop. The flag takes the wait for the
        // dialog out of the catch block.
        if (m_editing && !token && apiFailure.fieldErrors.contains(QStringLiteral("approval_token")))
            askManager = true;
        else
            failure = failureSentence(apiFailure, unexpectedFailureSentence,
                                      {.doing = "saving a cash movement", .offline = offline});
    } catch (...) {
        // Other exceptions are caught too, as the saving flag would otherwise stay set and ready()
        // would stay false.
        failure = failureSentence(std::current_exception(), unexpectedFailureSentence,
                                  {.doing = "saving a cash movement"});
    }
    if (!self || !generation) co_return;
    State failed = m_state;
    failed.saving = false;
    // Empty when a manager is to be asked, so no error shows behind the PIN dialog.
    failed.error = failure;
    publish(std::move(failed));
    if (!askManager || !host) co_return;

    const QString purpose = QStringLiteral("changing a cash ") + cash_direction::wire(m_state.direction);
    auto asking = askManagerPin(host, ApprovalAction::cashMovement, drawer ? drawer->branchId : 0, purpose);
    const std::optional<Approval> approval = co_await asking;
    // A dismissed dialog leaves the sheet open with what was typed.
    if (!self || !generation || !approval) co_return;
    if (!approval->token) {
        // Approved on the till without the service: the change itself still needs it.
        State offline = m_state;
        offline.error = needsInternetMessage;
        publish(std::move(offline));
        co_return;
    }
    // The second run reads the state afresh and goes through the same checks, this time with the
    // token.
    auto again = saveWith(approval->token, host);
    co_await again;
}

QCoro::Task<std::optional<CashMove>> openCashMovementSheet(QQuickItem *context, CashDirection direction,
                                                           std::optional<CashMove> editing) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) co_return std::nullopt;
    auto *form = new CashMovementSheetForm(*registry, direction, std::move(editing));
    QPointer<CashMovementSheetForm> held(form);
    QObject *made = makeSheet(context, QStringLiteral("features/cash_movements/CashMovementSheet.qml"),
                              {{QStringLiteral("form"), QVariant::fromValue(form)}}, "cash movement sheet");
    if (!made) {
        // Nothing owns the form yet when no sheet was made, so it is deleted by hand.
        delete form;
        co_return std::nullopt;
    }
    // The form lives as long as the sheet that binds to it.
    form->setParent(made);
    // The sheet may be destroyed while it is awaited, and the form with it as its child, so both
    // are held by guarded pointers.
    QPointer<QObject> sheet(made);
    co_await openUntilEnded(made);
    // Read before the sheet is deleted, since the form goes with it. A dismissed sheet has no
    // result to give.
    std::optional<CashMove> result = held ? held->result() : std::nullopt;
    if (sheet) sheet->deleteLater();
    co_return result;
}
