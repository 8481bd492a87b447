/*
 * Translates the free item state into section and chip maps for QML, and chip taps back into calls
 * on that state. Each accepted tap emits stateChanged, upon which the view reads the sections,
 * texts and confirm flag again. Confirming emits the result first and the close request second.
 * pickFreeItem ties this together as a coroutine: it opens the dialog, waits for its end and
 * returns what was confirmed in between.
 */
#include "features/menu_browser/free_item_sheet_controller.h"

#include "core/json_values.h"
#include "core/money.h"
#include "screen_kit/qml_dialog.h"
#include "screen_kit/sheet_end.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

namespace {
Q_LOGGING_CATEGORY(lcFreeItemSheet, "tavrilo.freeitemsheet")

QVariantMap freeItemChip(const QString &key, const QString &label, bool selected, qint64 id,
                         double price = 0) {
    // Ids travel as text because a QML number is a double, exact only up to 2^53; tap() parses
    // them back.
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("id"), json_values::idText(id)},
            {QStringLiteral("price"), price}};
}
} // namespace

FreeItemSheetController::FreeItemSheetController(FreeItemSheet sheet, QObject *parent)
    : QObject(parent), m_sheet(std::move(sheet)) {}

QString FreeItemSheetController::subtitle() const {
    const int units = m_sheet.gift().units;
    return units >= 2 ? QString::number(units) + QStringLiteral(" free") : QString();
}

QVariantList FreeItemSheetController::sections() const {
    QVariantList out;
    const auto &axes = m_sheet.axes();
    // With fewer than two pickables there is nothing to choose between, so only the modifier
    // groups below are drawn.
    if (m_sheet.pickables().size() >= 2) {
        bool allAnswered = true;
        for (std::size_t a = 0; a < axes.size(); ++a) {
            const VariantAxis &axis = axes[a];
            // Only answers to earlier axes narrow this one. Its own answer does not, so the other
            // values stay visible and the cashier can switch.
            const std::vector<Pickable> open = m_sheet.narrowed(a);
            const auto answered = m_sheet.answers().find(axis.type.id);
            // One open axis holds back the pick section, but the loop goes on so that later axes
            // are drawn as well.
            if (answered == m_sheet.answers().end()) allAnswered = false;
            QVariantList chips;
            for (const VariantOptionValue &value : axis.values) {
                const bool carried = std::any_of(open.begin(), open.end(), [&](const Pickable &p) {
                    return std::find(p.optionValueIds.begin(), p.optionValueIds.end(), value.id) !=
                           p.optionValueIds.end();
                });
                // A value that none of the remaining pickables carries would lead to an empty
                // choice, so it gets no chip.
                if (!carried) continue;
                const bool selected = answered != m_sheet.answers().end() && answered->second == value.id;
                chips.append(freeItemChip(QStringLiteral("free-axis-") + QString::number(value.id),
                                          value.name, selected, value.id));
            }
            out.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("axis")},
                                   {QStringLiteral("key"), QStringLiteral("axis-") + QString::number(a)},
                                   {QStringLiteral("title"), axis.type.name.toUpper()},
                                   {QStringLiteral("index"), json_values::idText(qint64(a))},
                                   {QStringLiteral("chips"), chips}});
        }
        // Without axes the flag is still true, so the options are offered at once.
        if (allAnswered) {
            QVariantList chips;
            // With axes the product name is label enough, as the answers already settle the rest;
            // without them the gift option's own name is shown.
            for (const Pickable &pickable : m_sheet.narrowed(axes.size()))
                chips.append(freeItemChip(QStringLiteral("free-") + QString::number(pickable.id),
                                          axes.empty() ? m_sheet.nameOf(pickable.id) : pickable.label,
                                          m_sheet.chosenVariantId() == pickable.id, pickable.id));
            out.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("pick")},
                                   {QStringLiteral("key"), QStringLiteral("pick")},
                                   {QStringLiteral("title"),
                                    axes.empty() ? QStringLiteral("CHOOSE") : QStringLiteral("FLAVOUR")},
                                   {QStringLiteral("index"), json_values::idText(0)},
                                   {QStringLiteral("chips"), chips}});
        }
    }
    if (const std::optional<MenuMatch> chosen = m_sheet.current()) {
        const auto &chosenIds = m_sheet.chosenModifierIds();
        for (const ModifierGroup &group : m_sheet.groups()) {
            QVariantList chips;
            for (const Modifier &modifier : group.modifiers) {
                // The price depends on the chosen variant's option values, so the same modifier
                // can show another surcharge after a new pick. At 0 or below only the name is
                // shown.
                const double price = modifier.priceFor(chosen->variant->optionValueIds);
                const QString label = price > 0 ? modifier.displayName() + QStringLiteral(" +") +
                                                      Money::format(price, m_sheet.menu().currencySymbol)
                                                : modifier.displayName();
                chips.append(freeItemChip(
                    QStringLiteral("free-option-") + QString::number(modifier.id), label,
                    std::find(chosenIds.begin(), chosenIds.end(), modifier.id) != chosenIds.end(),
                    modifier.id));
            }
            // The suffix is added before upper-casing, so a required "Sauce" reads "SAUCE ·
            // REQUIRED".
            const QString title = group.isRequired ? group.name + QStringLiteral(" · required") : group.name;
            out.append(
                QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                            {QStringLiteral("key"), QStringLiteral("group-") + QString::number(group.id)},
                            {QStringLiteral("title"), title.toUpper()},
                            {QStringLiteral("index"), json_values::idText(group.id)},
                            {QStringLiteral("chips"), chips}});
        }
    }
    return out;
}

QString FreeItemSheetController::missingText() const {
    // Names one group at a time; once it is filled, the next incomplete one takes its place.
    const std::optional<ModifierGroup> missing = m_sheet.missing();
    return missing ? QStringLiteral("Choose ") + missing->name + QStringLiteral(".") : QString();
}

QString FreeItemSheetController::confirmText() const {
    const std::optional<MenuMatch> chosen = m_sheet.current();
    return chosen ? chosen->product->name : QStringLiteral("Choose");
}

void FreeItemSheetController::tap(const QString &kind, const QString &indexText, const QString &idText) {
    // Both texts must parse even where one goes unused: a pick ignores its index, yet its section
    // still sends "0".
    const std::optional<std::int64_t> given = json_values::wholeId(indexText);
    const std::optional<std::int64_t> chip = json_values::wholeId(idText);
    if (!given || !chip) return;
    const std::int64_t index = *given;
    const std::int64_t id = *chip;
    if (kind == u"axis") {
        // The index is checked here because it selects an axis by position; for a group the same
        // argument is an id, which toggle() looks up.
        if (index < 0 || std::size_t(index) >= m_sheet.axes().size()) return;
        m_sheet.answerAxis(std::size_t(index), id);
    } else if (kind == u"pick") {
        m_sheet.choose(id);
    } else if (kind == u"group") {
        m_sheet.toggle(index, id);
    } else {
        // An unknown kind leaves before the signal, so the view is not refreshed for nothing.
        return;
    }
    emit stateChanged();
}

void FreeItemSheetController::confirm() {
    // Checked here as well as in the view's canConfirm property, so an incomplete choice is not
    // emitted however the call arrives.
    if (!m_sheet.canConfirm()) return;
    // Must precede closeRequested: the waiting coroutine reads the stored choice once the sheet
    // has ended.
    emit confirmed(m_sheet.result());
    emit closeRequested();
}

QCoro::Task<std::optional<FreeItemChoice>> pickFreeItem(QQuickItem *context, FreeGift gift,
                                                        std::shared_ptr<const Menu> menu,
                                                        std::vector<std::int64_t> freeModifierIds,
                                                        std::optional<std::int64_t> freeVariantId) {
    // The sheet's constructor dereferences the menu, so a null one ends here as no choice.
    if (!menu) co_return std::nullopt;
    auto controller = std::make_unique<FreeItemSheetController>(
        FreeItemSheet(std::move(menu), std::move(gift), std::move(freeModifierIds), freeVariantId));
    // Kept here: the sheet and its controller go as soon as it has closed.
    auto choice = std::make_shared<std::optional<FreeItemChoice>>();
    // The lambda shares ownership of the slot it writes to, so the write stays valid whichever
    // side goes first.
    QObject::connect(controller.get(), &FreeItemSheetController::confirmed,
                     [choice](const FreeItemChoice &confirmed) { *choice = confirmed; });
    QObject *sheet = nullptr;
    try {
        sheet = openQmlDialog(context, QStringLiteral("features/menu_browser/FreeItemSheet.qml"),
                              std::move(controller), "the free item sheet");
    } catch (const std::exception &error) {
        // A failed opening is logged and gives the caller the same empty result as a sheet closed
        // without confirming.
        qCWarning(lcFreeItemSheet) << "the free item sheet could not be opened:" << error.what();
        co_return std::nullopt;
    }
    SheetEnd end(sheet);
    // If the sheet has already ended, done has fired and waiting for it would never resume.
    if (!end.ended()) co_await qCoro(&end, &SheetEnd::done);
    co_return *choice;
}
