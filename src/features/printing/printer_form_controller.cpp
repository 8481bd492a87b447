/*
 * Keeps the whole form in one State value that the screen reads through getters and changes
 * through setters, each change ending in stateChanged. The constructor fills that state from the
 * given printer and starts discover(), which looks for built-in, paired and spooler printers in
 * turn and merges them into the state as it stands by then. save() turns a complete state into
 * m_result and asks to be closed, while cancel() only asks to be closed, so the opener tells them
 * apart by result(). The lists of other printers are filled in the constructor and only read
 * afterwards.
 */
#include "features/printing/printer_form_controller.h"

#include "core/device_clock.h"
#include "core/json_values.h"
#include "features/printing/esc_pos.h"
#include "features/printing/printer_address.h"
#include "platform/spooler.h"
#include "platform/spooler_texts.h"

#include <QPointer>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Carries both spooler answers back from the worker thread as one value.
struct SpoolerList {
    QStringList names;
    std::optional<QString> defaultName;
};

QVariantMap choice(const QVariant &value, const QString &label) {
    return {{u"value"_s, value}, {u"label"_s, label}};
}

} // namespace

// The order matters: m_others must be filled before hasOtherFor() is asked, and the state must be
// complete before discover() starts, since that reads the paper and later copies the state.
PrinterFormController::PrinterFormController(PrinterFormInputs inputs, std::shared_ptr<Spooler> spooler,
                                             const DeviceClock &clock, QObject *parent)
    : QObject(parent), m_spooler(std::move(spooler)), m_clock(clock) {
    const std::optional<LocalPrinter> &given = inputs.printer;
    m_title = given ? u"Edit printer"_s : u"Add a printer"_s;
    if (given) m_givenId = given->id;
    // The given printer is matched by id and left out of m_others, so it never counts as another
    // printer for its own role. If no id matches, as with a branch suggestion, the form treats it
    // as new.
    bool onTheList = false;
    for (const auto &printer : std::as_const(inputs.tillPrinters)) {
        if (given && printer.id == given->id)
            onTheList = true;
        else
            m_others.append(printer);
    }
    for (const auto &printer : std::as_const(inputs.branchPrinters))
        if (printer.role == PrinterRole::kitchen) m_branchKitchens.append(printer);

    State start;
    if (given) {
        start.name = given->name;
        start.host = given->host.value_or(QString());
        start.port = QString::number(given->port);
        start.role = given->role;
        start.transport = given->transport;
        start.paper = given->paper;
        start.copies = given->copies;
        start.cut = given->cutPaper;
        start.drawer = given->openDrawer;
        start.isNew = !onTheList;
        start.mac = given->mac;
        start.queue = given->queue;
        start.serverPrinterId = given->serverPrinterId;
    }
    m_state = start;
    // Only a printer already on the till's list keeps its stored mark. A new one, even if its
    // given record says default, starts as the default just when no other printer has its role:
    // the first kitchen printer does, a second does not.
    m_state.isDefault = given && !m_state.isNew ? given->isDefault : !hasOtherFor(m_state.role);
    // The coroutine runs at once up to its first suspension, and dropping the task does not cancel
    // it. It can therefore outlive the controller, which discover() has to guard against.
    auto finding = discover();
}

PrinterFormController::PrinterFormController(PrinterFormInputs inputs, Registry &registry, QObject *parent)
    : PrinterFormController(std::move(inputs), registry.read(spoolerProvider),
                            registry.read(deviceClockProvider), parent) {}

QList<PrintTransport> PrinterFormController::offeredTransports(PrintTransport current, bool sunmiFound,
                                                               bool zcsFound) {
    // Network is the one way added without asking availableOn(), so the list is never empty. A
    // built-in printer must be available on this platform and also be either found or already the
    // form's transport; an existing choice thus stays listed when the search misses it.
    QList<PrintTransport> offered;
    const auto offerIf = [&](PrintTransport transport, bool wanted) {
        if (wanted && transport.availableOn()) offered.append(transport);
    };
    offerIf(PrintTransport::usb, true);
    offered.append(PrintTransport::network);
    offerIf(PrintTransport::bluetooth, true);
    offerIf(PrintTransport::sunmiInner, sunmiFound || current == PrintTransport::sunmiInner);
    offerIf(PrintTransport::zcsInner, zcsFound || current == PrintTransport::zcsInner);
    return offered;
}

QCoro::Task<> PrinterFormController::discover() {
    // The form may be closed during any wait below. Each co_await is followed by a check of this
    // pointer before a member is touched; a new wait needs the same check.
    QPointer self(this);
    SunmiPrinterTransport sunmi;
    const bool sunmiFound = co_await sunmi.isAvailable();
    if (!self) co_return;
    ZcsPrinterTransport zcs(EscPos::columnsFor(m_state.paper));
    const bool zcsFound = co_await zcs.isAvailable();
    if (!self) co_return;
    QList<BluetoothPrinterTransport::BondedDevice> bonded;
    try {
        BluetoothPrinterTransport bluetooth{QString()};
        bonded = co_await bluetooth.bondedDevices();
    } catch (const PrintFailure &) {
        // No paired printer can be listed here: the section says how to pair one.
    }
    if (!self) co_return;
    // The print system may take a while to answer; the worker keeps its own spooler.
    QFuture<SpoolerList> listing = QtConcurrent::run([spooler = m_spooler] {
        return SpoolerList{spooler->printers(), spooler->defaultPrinter()};
    });
    const SpoolerList found = co_await listing;
    if (!self) co_return;

    // Copied only now, after the last wait, so whatever was typed or picked during the search is
    // kept. A copy taken at the start would overwrite it.
    State next = m_state;
    next.sunmi = sunmiFound;
    next.zcs = zcsFound;
    next.bonded = bonded;
    // A listed default moves to the front and is not repeated: A, B, C with default B becomes B,
    // A, C.
    const bool defaultListed = found.defaultName && found.names.contains(*found.defaultName);
    next.queues.clear();
    if (defaultListed) next.queues.append(*found.defaultName);
    for (const auto &name : found.names)
        if (!defaultListed || name != *found.defaultName) next.queues.append(name);
    // A stored or already picked queue is left alone, even if it is not among the names found.
    // Otherwise the listed default is taken, or the sole printer when no default is named.
    if (!next.queue) {
        // A default the print system names but does not list cannot be picked on the form.
        if (defaultListed)
            next.queue = found.defaultName;
        else if (!found.defaultName && found.names.size() == 1)
            next.queue = found.names.front();
    }
    // Set before publishing, so a stateChanged handler already sees the search as ended;
    // discoveryEnded follows once the new lists are in place.
    m_discovered = true;
    publish(std::move(next));
    emit discoveryEnded();
}

bool PrinterFormController::hasOtherFor(PrinterRole role) const {
    for (const auto &printer : m_others)
        if (printer.role == role) return true;
    return false;
}

// Replaces the state as a whole, so fields that change together reach the screen under one signal.
void PrinterFormController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

// Signals even when the new value equals the old one.
template <class Field, class Value> void PrinterFormController::setField(Field State::*field, Value &&value) {
    m_state.*field = std::forward<Value>(value);
    emit stateChanged();
}

QString PrinterFormController::title() const { return m_title; }

// An empty address gives no message, so a fresh network form does not open with a complaint;
// complete() still refuses it.
QString PrinterFormController::hostProblem() const {
    const QString host = m_state.host.trimmed();
    if (m_state.transport != PrintTransport::network || host.isEmpty() || printer_address::isHost(host))
        return {};
    return u"Type the printer's address only, such as 192.168.1.50 \u2014 no http:// in front, no port and "
           u"no "
           u"path."_s;
}

QVariantList PrinterFormController::roleChoices() const {
    QVariantList choices;
    for (const PrinterRole role : {PrinterRole::receipt, PrinterRole::kitchen, PrinterRole::invoice})
        choices.append(choice(role.wire(), role.label()));
    return choices;
}

QVariantList PrinterFormController::transportChoices() const {
    const QList<PrintTransport> offered = offeredTransports(m_state.transport, m_state.sunmi, m_state.zcs);
    QVariantList choices;
    for (const PrintTransport transport : offered)
        choices.append(choice(transport.wire(), transport.label()));
    // Kept as it was stored: showing the first offered way instead would not be what is saved.
    if (!offered.contains(m_state.transport))
        choices.append(
            choice(m_state.transport.wire(), m_state.transport.label() + u" (not available here)"_s));
    return choices;
}

QString PrinterFormController::queueTitle() { return spooler_texts::queueChoiceTitle(); }

QString PrinterFormController::noQueueNotice() { return spooler_texts::noPrinterInstalled(); }

QVariantList PrinterFormController::bonded() const {
    QVariantList devices;
    for (const auto &device : m_state.bonded)
        devices.append(QVariantMap{{u"mac"_s, device.mac}, {u"name"_s, device.name}});
    return devices;
}

bool PrinterFormController::kitchenSection() const {
    return m_state.role == PrinterRole::kitchen && !m_branchKitchens.isEmpty();
}

// The values are ids as text because a QML number is a double, exact for whole numbers only up to
// 2^53. The leading 0 row is what pickServerPrinter() turns into no link.
QVariantList PrinterFormController::kitchenChoices() const {
    QVariantList choices{QVariantMap{
        {u"value"_s, json_values::idText(0)}, {u"title"_s, u"None of them"_s}, {u"subtitle"_s, QString()}}};
    for (const auto &printer : m_branchKitchens)
        choices.append(
            QVariantMap{{u"value"_s, json_values::idText(printer.serverPrinterId.value_or(0))},
                        {u"title"_s, printer.name},
                        {u"subtitle"_s, printer.transport.label() + u" \u00b7 "_s + printer.where()}});
    return choices;
}

QVariantList PrinterFormController::paperChoices() const {
    return {choice(u"80mm"_s, u"3 inch (80mm)"_s), choice(u"58mm"_s, u"2 inch (58mm)"_s)};
}

QVariantList PrinterFormController::copyChoices() const {
    return {choice(1, u"1"_s), choice(2, u"2"_s), choice(3, u"3"_s)};
}

// Builds the plural by adding an s to the lowercased label: a label "Kitchen printer" would give
// "Use this for kitchen printers".
QString PrinterFormController::defaultLabel() const {
    return u"Use this for "_s + m_state.role.label().toLower() + u's';
}

// Asks only for what the chosen transport needs to find its printer; built-in printers need
// nothing. An empty name or a bad port does not block saving, since save() replaces both.
bool PrinterFormController::complete() const {
    const auto filled = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    switch (m_state.transport) {
    case PrintTransport::network: {
        const QString host = m_state.host.trimmed();
        return !host.isEmpty() && printer_address::isHost(host);
    }
    case PrintTransport::bluetooth:
        return filled(m_state.mac);
    case PrintTransport::usb:
        return filled(m_state.queue);
    default:
        return true;
    }
}

void PrinterFormController::setName(const QString &text) { setField(&State::name, text); }

void PrinterFormController::setHost(const QString &text) { setField(&State::host, text); }

void PrinterFormController::setPort(const QString &text) { setField(&State::port, text); }

// Role and default mark go out in one publish, so the screen never sees the new role with the old
// mark. For a new printer this also overrides an earlier setDefault().
void PrinterFormController::setRole(const QString &wire) {
    State next = m_state;
    next.role = PrinterRole::from(wire);
    // A printer of the till keeps its own mark; a new one is the default while its role has none.
    if (next.isNew) next.isDefault = !hasOtherFor(next.role);
    publish(std::move(next));
}

void PrinterFormController::setTransport(const QString &wire) {
    setField(&State::transport, PrintTransport::from(wire));
}

void PrinterFormController::pickQueue(const QString &name) { setField(&State::queue, name); }

void PrinterFormController::pickMac(const QString &mac) { setField(&State::mac, mac); }

QString PrinterFormController::serverPrinterIdText() const {
    return json_values::idText(serverPrinterIdValue());
}

// Zero is stored as no link rather than as an id of 0.
void PrinterFormController::pickServerPrinter(const QString &text) {
    const std::optional<std::int64_t> id = json_values::wholeId(text);
    if (!id) return;
    setField(&State::serverPrinterId, *id == 0 ? std::nullopt : id);
}

void PrinterFormController::setPaper(const QString &paper) { setField(&State::paper, paper); }

void PrinterFormController::setCopies(int copies) { setField(&State::copies, copies); }

void PrinterFormController::setCut(bool on) { setField(&State::cut, on); }

void PrinterFormController::setDrawer(bool on) { setField(&State::drawer, on); }

void PrinterFormController::setDefault(bool on) { setField(&State::isDefault, on); }

// The first successful save wins: once m_result is set, further calls neither replace it nor emit
// closeRequested again.
void PrinterFormController::save() {
    if (!complete() || m_result) return;
    const QString name = m_state.name.trimmed();
    const QString host = m_state.host.trimmed();
    // A given printer keeps its id, so the result can be matched to the record it came from; a new
    // one gets "p" and the clock's microseconds. Blank input falls back here: an empty name
    // becomes "Printer", an empty host becomes none, and a port such as "70000" becomes 9100.
    m_result = LocalPrinter{
        .id = m_givenId.value_or(u"p"_s + QString::number(m_clock.now().microsecondsSinceEpoch())),
        .name = name.isEmpty() ? u"Printer"_s : name,
        .role = m_state.role,
        .transport = m_state.transport,
        .paper = m_state.paper,
        .host = host.isEmpty() ? std::nullopt : std::optional<QString>(host),
        .port = printer_address::portOf(m_state.port.trimmed()),
        // Kept whatever the transport, so going back to the spooler or Bluetooth finds them again.
        .mac = m_state.mac,
        .queue = m_state.queue,
        .copies = m_state.copies,
        .cutPaper = m_state.cut,
        .openDrawer = m_state.drawer,
        .isDefault = m_state.isDefault,
        .serverPrinterId = m_state.serverPrinterId,
    };
    emit closeRequested();
}

// Leaves m_result untouched, so a form closed without saving hands back none.
void PrinterFormController::cancel() { emit closeRequested(); }
