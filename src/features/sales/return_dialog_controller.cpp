/*
 * Keeps the rows of a return while the cashier picks quantities, conditions and a reason, and
 * turns them into one answer. The constructor builds the rows from the service's JSON lines. The
 * calls less(), more() and setCondition() check their input and pass it to change(), which
 * replaces the rows and signals the new state, while edit() does the same for the reason. The
 * texts, the refund and canConfirm() are worked out from the rows and the reason on each read, so
 * nothing derived is stored. askReturnChoice() opens the view and waits for the answer that
 * confirm() or cancel() gives.
 */
#include "features/sales/return_dialog_controller.h"

#include "core/money.h"
#include "screen_kit/qml_dialog.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {
const QString returnDialogFile = QStringLiteral("features/sales/ReturnDialog.qml");

struct ReturnCondition {
    const char16_t *word;
    const char16_t *label;
};
constexpr std::array<ReturnCondition, 3> returnConditions{{
    {u"good", u"Good"},
    {u"damaged", u"Damaged"},
    {u"expired", u"Expired"},
}};
} // namespace

// The key is the position in the list, so two lines with the same name or item id still have
// different keys.
ReturnLineRow ReturnLineRow::from(const order_fields::Json &line, int index) {
    ReturnLineRow row;
    row.key = QString::number(index);
    row.orderItemId = order_fields::id(order_fields::at(line, "order_item_id"));
    row.name = order_fields::text(order_fields::at(line, "name"));
    row.returnable = order_fields::number(order_fields::at(line, "returnable"));
    // A refund that is missing, not a number or not a valid amount leaves unitRefund empty. It
    // must not become 0, because refund() would then add up too small a sum instead of giving
    // none.
    if (const order_fields::Json &refund = order_fields::at(line, "unit_refund");
        refund.is_number() && Money::isAmount(refund.get<double>()))
        row.unitRefund = refund.get<double>();
    QStringList parts;
    const QString variant = order_fields::text(order_fields::at(line, "variant_name"));
    if (!variant.isEmpty() && variant != u"Regular") parts << variant;
    parts << QStringLiteral("Up to ") + Money::trim(row.returnable);
    row.detail = parts.join(QStringLiteral(" · "));
    return row;
}

// CanLessRole and CanMoreRole use the same limits as less() and more(), so keep the two in step.
QVariant ReturnLinesModel::data(const QModelIndex &index, int role) const {
    const ReturnLineRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    case NameRole:
        return row->name;
    case DetailRole:
        return row->detail;
    case QuantityTextRole:
        return Money::trim(row->quantity);
    case CanLessRole:
        return row->quantity > 0;
    case CanMoreRole:
        return row->quantity < row->returnable;
    case ConditionRole:
        return row->condition;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReturnLinesModel::roleNames() const {
    return {{NameRole, "name"},       {DetailRole, "detail"},   {QuantityTextRole, "quantityText"},
            {CanLessRole, "canLess"}, {CanMoreRole, "canMore"}, {ConditionRole, "condition"}};
}

ReturnDialogController::ReturnDialogController(const std::vector<order_fields::Json> &lines, QString symbol,
                                               QObject *parent)
    : QObject(parent), m_symbol(std::move(symbol)) {
    std::vector<ReturnLineRow> rows;
    rows.reserve(lines.size());
    // rows.size() before the push is the index of the line being added: "0", "1" and so on.
    for (const order_fields::Json &line : lines)
        rows.push_back(ReturnLineRow::from(line, int(rows.size())));
    m_lines.replace(std::move(rows));
}

QVariantList ReturnDialogController::conditions() {
    QVariantList list;
    for (const ReturnCondition &condition : returnConditions)
        list.append(QVariantMap{{QStringLiteral("word"), QString::fromUtf16(condition.word)},
                                {QStringLiteral("label"), QString::fromUtf16(condition.label)}});
    return list;
}

namespace {
bool anyBack(const std::vector<ReturnLineRow> &rows) {
    return std::ranges::any_of(rows, [](const ReturnLineRow &row) { return row.quantity > 0; });
}
} // namespace

bool ReturnDialogController::canConfirm() const {
    return anyBack(m_lines.rows()) && !m_reason.trimmed().isEmpty();
}

QString ReturnDialogController::waitingFor() const {
    const bool chosen = anyBack(m_lines.rows());
    const bool reasoned = !m_reason.trimmed().isEmpty();
    if (chosen && reasoned) return {};
    if (chosen) return QStringLiteral("Type the reason to take them back.");
    if (reasoned) return QStringLiteral("Tap + on what comes back.");
    return QStringLiteral("Tap + on what comes back, then type the reason.");
}

// Multiplies first and rounds through Money::sum only at the end. Two units at 10.50 and one at
// 4.25 give the parts 21 and 4.25, so 25.25. One chosen line without a unit refund makes the whole
// figure none, since a partial sum would tell the cashier to hand over too little.
std::optional<double> ReturnDialogController::refund() const {
    std::vector<double> parts;
    for (const ReturnLineRow &row : m_lines.rows()) {
        if (!(row.quantity > 0)) continue;
        if (!row.unitRefund) return std::nullopt;
        parts.push_back(*row.unitRefund * row.quantity);
    }
    return Money::sum(parts);
}

QString ReturnDialogController::refundText() const {
    const std::optional<double> amount = refund();
    return amount ? giveBackInCash(*amount, m_symbol) : QString();
}

// Does not check whether the answer is complete; confirm() does that through canConfirm() first.
ReturnChoice ReturnDialogController::choice() const {
    ReturnChoice chosen{.items = {}, .reason = m_reason.trimmed()};
    for (const ReturnLineRow &row : m_lines.rows())
        if (row.quantity > 0)
            chosen.items.push_back(order_fields::Json{{"order_item_id", row.orderItemId},
                                                      {"quantity", row.quantity},
                                                      {"condition", row.condition.toStdString()}});
    return chosen;
}

// Edits a copy of the rows and hands the whole list to the model. `condition` may refer to a
// string inside the current rows, as less() and more() pass it, so it is copied into `next` before
// replace() touches those rows.
void ReturnDialogController::change(int index, double quantity, const QString &condition) {
    if (index < 0 || index >= int(m_lines.rows().size())) return;
    std::vector<ReturnLineRow> next = m_lines.rows();
    ReturnLineRow &row = next[std::size_t(index)];
    row.quantity = quantity;
    row.condition = condition;
    m_lines.replace(std::move(next));
    emit stateChanged();
}

void ReturnDialogController::less(int index) {
    // The range is checked here as well as in change(), because the row is read before change() is
    // called.
    if (index < 0 || index >= int(m_lines.rows().size())) return;
    const ReturnLineRow &row = m_lines.rows()[std::size_t(index)];
    if (row.quantity <= 0) return;
    // The lower limit matters for fractions: from 0.5 a step of 1 stops at 0.
    change(index, std::max(0.0, row.quantity - 1), row.condition);
}

void ReturnDialogController::more(int index) {
    if (index < 0 || index >= int(m_lines.rows().size())) return;
    const ReturnLineRow &row = m_lines.rows()[std::size_t(index)];
    if (row.quantity >= row.returnable) return;
    // With 2.5 returnable the steps up are 1, 2 and 2.5, so the last one may be shorter than 1.
    // Going down from there gives 1.5, 0.5 and 0.
    change(index, std::min(row.returnable, row.quantity + 1), row.condition);
}

void ReturnDialogController::setCondition(int index, const QString &word) {
    if (index < 0 || index >= int(m_lines.rows().size())) return;
    const bool known = std::ranges::any_of(
        returnConditions, [&](const ReturnCondition &condition) { return word == condition.word; });
    if (!known) return;
    change(index, m_lines.rows()[std::size_t(index)].quantity, word);
}

void ReturnDialogController::edit(const QString &reason) {
    m_reason = reason;
    emit stateChanged();
}

void ReturnDialogController::confirm() {
    // A second tap after an answer does nothing, and the conditions are checked again here
    // whatever the view's button allows.
    if (m_answer.given() || !canConfirm()) return;
    // The choice is given before the dialog is asked to close, because closing runs cancel(),
    // which gives an empty answer.
    m_answer.give(choice());
    emit closeRequested();
}

void ReturnDialogController::cancel() {
    m_answer.give(std::nullopt);
    emit closeRequested();
}

QString giveBackInCash(double amount, const QString &symbol) {
    return QStringLiteral("Give ") + Money::format(amount, symbol) + QStringLiteral(" back in cash");
}

// The lines and symbol are taken by value so that the coroutine owns them, whatever the caller
// does with its own while this waits.
QCoro::Task<std::optional<ReturnChoice>>
askReturnChoice(QQuickItem *context, std::vector<order_fields::Json> lines, QString symbol) {
    auto controller = std::make_unique<ReturnDialogController>(lines, std::move(symbol));
    // Taken before the controller is moved into the dialog, and kept here so that the wait needs
    // no access to the controller.
    const Completion<std::optional<ReturnChoice>> answer = controller->answer();
    ReturnDialogController *logic = controller.get();
    QObject *dialog = openQmlDialog(context, returnDialogFile, std::move(controller), "the return dialog");
    // Closed by a tap outside or Escape: that is "Keep it".
    QObject::connect(dialog, SIGNAL(closed()), logic, SLOT(cancel()));
    co_return co_await answer;
}
