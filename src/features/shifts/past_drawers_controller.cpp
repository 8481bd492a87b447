/*
 * Lists the drawers closed on this till within a recent window and prints the slip of one again.
 * load() fills the state through read(), cards() turns it into maps for the view, and print()
 * looks a drawer up in that same list, so it does nothing before a load has finished. The figures
 * come from the totals stored with the drawer, and only a reprint falls back to a declaration made
 * by the shift service. Each coroutine checks after its waits that the controller and the registry
 * are still there.
 */
#include "features/shifts/past_drawers_controller.h"

#include "core/bounded_json.h"
#include "core/json_values.h"
#include "core/money.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/printing/shift_slip_document.h"
#include "features/shifts/drawer_slip.h"
#include "features/shifts/shift_service.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <exception>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(pastDrawersLog, "tavrilo.shifts.past")
}

PastDrawersController::PastDrawersController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    // A registry already torn down is treated as none, and the controller then stays empty.
    if (registry && !registry->isTornDown()) m_registry = registry;
}

PastDrawersController::PastDrawersController(Registry &registry, QObject *parent)
    : QObject(parent), m_registry(&registry) {}

// None when the drawer has no totals, when they do not parse or when they are not an object, so
// callers can look up keys without further checks.
std::optional<Json> PastDrawersController::frozenFigures(const LocalShift &drawer) {
    if (!drawer.totals || drawer.totals->isEmpty()) return std::nullopt;
    bounded_json::Parsed parsed = bounded_json::read(drawer.totals->toUtf8());
    if (parsed.fault != bounded_json::Fault::none || !parsed.value.is_object()) return std::nullopt;
    return std::move(parsed.value);
}

QVariantList PastDrawersController::cards() const {
    QVariantList out;
    if (!m_state.drawers || !live()) return out;
    const std::shared_ptr<const Menu> menu = m_registry->read(menuProvider).value();
    // Without a menu the amounts are still shown, with "Rs" as their symbol.
    const QString symbol = menu ? menu->currencySymbol : u"Rs"_s;
    for (const LocalShift &drawer : *m_state.drawers) {
        const std::optional<Json> figures = frozenFigures(drawer);
        QStringList detail{u"Opened "_s + ShiftSlipDocument::moment(drawer.openedAt.instant())};
        if (drawer.openedBy && !drawer.openedBy->isEmpty()) detail << u"by "_s + *drawer.openedBy;
        // Who closed the drawer is known only from the figures, while the opener is on the row
        // itself.
        if (figures) {
            const QString closer = json_values::textForm(json_values::at(*figures, "closed_by"));
            if (!closer.isEmpty()) detail << u"closed by "_s + closer;
        }
        QString difference;
        bool below = false;
        if (figures) {
            const Json &variance = json_values::at(*figures, "cash_variance");
            // Only a real number gives a difference. A null or text leaves it empty, while 0 is
            // written out and does not count as below.
            if (variance.is_number()) {
                const double amount = variance.get<double>();
                // Written as the till writes money everywhere else: "-Rs 73.20".
                difference = u"Difference "_s + Money::format(amount, symbol);
                below = amount < 0;
            }
        }
        out.push_back(QVariantMap{
            {u"uuid"_s, drawer.clientUuid},
            {u"title"_s, drawer.closedAt
                             ? u"Closed "_s + ShiftSlipDocument::moment(drawer.closedAt->instant())
                             : u"Closed -"_s},
            {u"detail"_s, detail.join(u" · "_s)},
            {u"difference"_s, difference},
            {u"below"_s, below}});
    }
    return out;
}

void PastDrawersController::load() {
    if (!live()) return;
    auto reading = read();
}

QCoro::Task<> PastDrawersController::read() {
    QPointer self(this);
    Registry &registry = *m_registry;
    const std::optional<TerminalInfo> terminal = registry.read(terminalProvider).terminal();
    std::vector<LocalShift> drawers;
    // On a till that is not paired the list is still set, but empty, which tells "nothing to list"
    // from "not loaded yet".
    if (terminal) {
        // The window is counted back from the trusted clock, not from the device's own time.
        const UtcTime since = registry.read(trustedClockProvider).now() - window;
        try {
            drawers = co_await registry.read(offlineStoreProvider).closedShifts(since, terminal->id);
        } catch (const std::exception &failure) {
            // The page lists what it could read; a database that failed is the boot's to report.
            qCWarning(pastDrawersLog) << "reading the past drawers:" << failure.what();
        }
    }
    // The pointer is tested first, because live() may only be asked of a controller that still
    // exists.
    if (!self || !live()) co_return;
    m_state.drawers = std::move(drawers);
    emit drawersChanged();
}

void PastDrawersController::print(const QString &clientUuid) {
    // One reprint at a time: printing holds the uuid of the drawer under way until reprint clears
    // it.
    if (!live() || m_state.printing || !m_state.drawers) return;
    const auto found = std::ranges::find(*m_state.drawers, clientUuid, &LocalShift::clientUuid);
    if (found == m_state.drawers->end()) return;
    // Set and announced before the print starts, with the last outcome cleared, so the view does
    // not show an old result beside a new print.
    m_state.printing = clientUuid;
    m_state.outcome.reset();
    emit printChanged();
    // The drawer is passed by value, so a load that replaces the list during the print does not
    // pull it away.
    auto printing = reprint(*found);
}

QCoro::Task<> PastDrawersController::reprint(LocalShift drawer) {
    QPointer self(this);
    Registry &registry = *m_registry;
    PrintOutcome outcome;
    try {
        std::optional<Json> figures = frozenFigures(drawer);
        // Totals that cannot be read are no reason to refuse the slip: the till's own declaration
        // of the drawer stands in for them.
        if (!figures) figures = co_await registry.read(shiftServiceProvider).declarationFor(drawer);
        // Making the declaration may have waited, so this is checked again before the registry is
        // used for the print.
        if (!self || !live()) co_return;
        outcome = co_await printShiftSlip(registry, drawer, std::move(*figures));
    } catch (...) {
        outcome = PrintOutcome::broke(std::nullopt, std::current_exception(), "reprinting a drawer slip");
    }
    if (!self || !live()) co_return;
    // Reached after a failure as well as after a print, so an error does not leave the page stuck
    // as printing.
    m_state.printing.reset();
    m_state.outcome = std::move(outcome);
    emit printChanged();
}
