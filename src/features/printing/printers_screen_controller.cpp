/*
 * Drives the printers screen: it follows the till's printer list, keeps a status and a testing
 * mark per printer id, and rebuilds the rows from these three whenever one changes. User actions
 * start coroutines that are not awaited, so each may outlive the screen or the registry. After a
 * wait they check that this object still exists before touching its members, and live() before
 * using the registry's services. start() loads the lists and probes the printers; edit and adopt
 * share one path through the form.
 */
#include "features/printing/printers_screen_controller.h"

#include "core/tavrilo_api.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"
#include "features/printing/printers_route.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QVariantMap>

#include <memory>

using namespace Qt::StringLiterals;

PrintersScreenController::PrintersScreenController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    // Without a usable registry the controller stays inert: live() is false, there are no rows and
    // the actions do nothing.
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    follow();
}

PrintersScreenController::PrintersScreenController(Registry &registry, QObject *parent)
    : QObject(parent), m_registry(&registry) {
    follow();
}

// Needs m_registry set. The pointers taken here belong to the registry, which is why later uses
// are guarded by live().
void PrintersScreenController::follow() {
    Registry &registry = *m_registry;
    m_printers = &registry.read(localPrintersProvider);
    // Built before the rows follow the list, so a service for the new list stands when they do.
    m_printing = &registry.read(printServiceProvider);
    m_api = &registry.read(apiProvider);
    m_notices = &registry.read(noticeMessengerProvider);
    connect(m_printers, &LocalPrinters::printersChanged, this, &PrintersScreenController::rebuildRows);
    // The signal reports only later changes, so the printers already in the list need this first
    // build.
    rebuildRows();
}

bool PrintersScreenController::live() const { return m_registry && !m_registry->isTornDown(); }

// live() is tested first because m_printers is not set up without a registry.
bool PrintersScreenController::noPrinter() const { return !live() || m_printers->printers().isEmpty(); }

QVariantList PrintersScreenController::suggestionCards() const {
    QVariantList cards;
    for (const auto &printer : m_suggestions)
        cards.append(QVariantMap{{u"id"_s, printer.id},
                                 {u"name"_s, printer.name},
                                 {u"icon"_s, printerRoleIcon(printer.role)},
                                 {u"meta"_s, QStringList{printer.transport.label(), printer.where()}}});
    return cards;
}

void PrintersScreenController::rebuildRows() {
    std::vector<PrinterRow> rows;
    // Once the registry is gone the rows are emptied rather than left showing printers that can no
    // longer be reached.
    if (live()) {
        for (const auto &printer : m_printers->printers()) {
            const auto status = m_statuses.constFind(printer.id);
            rows.push_back(PrinterRow::of(
                printer, status == m_statuses.cend() ? std::nullopt : std::optional<PrinterStatus>(*status),
                m_testing.contains(printer.id)));
        }
    }
    m_rows.replace(std::move(rows));
    emit stateChanged();
}

// Returns a copy, so a coroutine can keep the printer while the list changes.
std::optional<LocalPrinter> PrintersScreenController::tillPrinter(const QString &id) const {
    if (!live()) return std::nullopt;
    for (const auto &printer : m_printers->printers())
        if (printer.id == id) return printer;
    return std::nullopt;
}

void PrintersScreenController::start() {
    if (live()) auto refreshing = refresh();
}

QCoro::Task<> PrintersScreenController::refresh() {
    // Becomes null when the controller is deleted during a wait. It has to be tested before
    // live(), which itself reads a member.
    QPointer self(this);
    auto loading = m_printers->load();
    co_await loading;
    if (!self || !live()) co_return;
    auto asking = m_printers->branchPrinters(*m_api);
    QList<LocalPrinter> branch = co_await asking;
    if (!self || !live()) co_return;
    auto offering = m_printers->suggestions(*m_api);
    QList<LocalPrinter> offered = co_await offering;
    if (!self || !live()) co_return;
    // Both lists are stored only after both requests are through, so leaving early keeps the
    // previous pair together.
    m_branchPrinters = std::move(branch);
    m_suggestions = std::move(offered);
    emit stateChanged();
    // All at once: a printer that does not answer keeps no other from showing its state.
    for (const auto &printer : m_printers->printers())
        auto probing = probe(printer);
}

// Takes the printer by value, because the list it came from may be replaced before the answer
// arrives.
QCoro::Task<> PrintersScreenController::probe(LocalPrinter printer) {
    QPointer self(this);
    // Kept for the whole probe: a new list builds a new service meanwhile.
    const std::shared_ptr<PrintService> service = m_printing->service();
    auto asking = service->probe(printer);
    const PrinterStatus status = co_await asking;
    // live() is not needed here: the status goes into a member, and rebuildRows() makes that check
    // itself.
    if (!self) co_return;
    m_statuses.insert(printer.id, status);
    rebuildRows();
}

void PrintersScreenController::testPrint(const QString &id) {
    const std::optional<LocalPrinter> printer = tillPrinter(id);
    // A second press while the first test is still running is ignored, as is an id no longer in
    // the list.
    if (!printer || m_testing.contains(id)) return;
    auto testing = runTest(*printer);
}

QCoro::Task<> PrintersScreenController::runTest(LocalPrinter printer) {
    QPointer self(this);
    // Marked before the first wait, so testPrint() already refuses a repeat when control returns
    // to it.
    m_testing.insert(printer.id);
    rebuildRows();
    const std::shared_ptr<PrintService> service = m_printing->service();
    auto printing = service->testPrint(printer);
    const PrintOutcome outcome = co_await printing;
    if (!self) co_return;
    m_testing.remove(printer.id);
    // The print's outcome doubles as a fresh probe: its status replaces the one shown before.
    m_statuses.insert(printer.id, outcome.status);
    rebuildRows();
    // Only the notice needs the registry; the mark has been cleared by now in any case.
    if (!live()) co_return;
    if (outcome.ok)
        m_notices->showNotice(u"Test print sent."_s, NoticeTone::success);
    else
        m_notices->showNotice(outcome.sentence(), NoticeTone::warning);
}

void PrintersScreenController::edit(QQuickItem *context, const QString &id) {
    if (!live()) return;
    std::optional<LocalPrinter> printer;
    // An empty id opens the form for a new printer. An id that is not in the list opens nothing,
    // so a vanished printer is not mistaken for a new one.
    if (!id.isEmpty()) {
        printer = tillPrinter(id);
        if (!printer) return;
    }
    auto editing = runEdit(context, std::move(printer));
}

void PrintersScreenController::adopt(QQuickItem *context, const QString &id) {
    for (const auto &suggestion : std::as_const(m_suggestions))
        if (suggestion.id == id) {
            // The coroutine gets its own copy of the suggestion, since runEdit removes entries
            // from this list later on. Nothing is saved until the form is.
            auto editing = runEdit(context, suggestion);
            return;
        }
}

QCoro::Task<> PrintersScreenController::runEdit(QPointer<QQuickItem> context,
                                                std::optional<LocalPrinter> printer) {
    QPointer self(this);
    if (!context || !live()) co_return;
    PrinterFormInputs inputs{.printer = std::move(printer),
                             .tillPrinters = m_printers->printers(),
                             .branchPrinters = m_branchPrinters};
    auto filling = openPrinterForm(context, std::move(inputs));
    const std::optional<LocalPrinter> saved = co_await filling;
    // Closing the form without saving ends here, with the list and the suggestions untouched.
    if (!saved || !self || !live()) co_return;
    auto saving = m_printers->save(*saved);
    co_await saving;
    if (!self || !live()) co_return;
    // Matched by id: once "server-7" is saved, the card offering "server-7" goes away without
    // asking the service again.
    m_suggestions.removeIf([&](const LocalPrinter &suggestion) { return suggestion.id == saved->id; });
    emit stateChanged();
    // Probed at once, because the saved address may differ from the one the old status was about.
    auto probing = probe(*saved);
    co_await probing;
}

void PrintersScreenController::remove(const QString &id) {
    if (live()) auto removing = runRemove(id);
}

// The id is taken by value, as the caller's string may be gone before the removal has finished.
QCoro::Task<> PrintersScreenController::runRemove(QString id) {
    // The list's reload rebuilds the rows; nothing else here changes.
    auto removing = m_printers->remove(std::move(id));
    co_await removing;
}
