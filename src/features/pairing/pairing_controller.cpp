/*
 * Drives the pairing screen: it takes a name, a code and a server address, registers the till,
 * then polls until a waiting registration is approved or refused. A state change copies `m_state`,
 * edits the copy and hands it to `publish`, which tells the screen. The slow work runs as
 * coroutines started through `launch`; the controller or the registry may be gone when a wait
 * ends, so they test for that before going on. `restore` runs once after construction, fills in
 * the stored address and the unsent count, and resumes polling when a claim secret is stored.
 */
#include "features/pairing/pairing_controller.h"

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcPairing, "tavrilo.pairing")

const QString unsentTail = QStringLiteral(
    " sale(s) rung on this till have not gone up yet. Send them before pairing it to a different "
    "branch — once this till belongs somewhere else, nobody there can upload them.");

// Only ASCII letters and digits pass, so an accented letter is dropped like a space or a dash.
bool isCodeCharacter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The kept characters of `typed`; `position`, a cursor in `typed`, moves to the same place among them.
QString keepCode(const QString &typed, int *position) {
    QString kept;
    // Counts the kept characters to the left of the cursor. For "AB-12" with the cursor at 4, A, B
    // and 1 count, so it lands at 3 in "AB12".
    int before = 0;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (!isCodeCharacter(typed.at(i))) continue;
        kept += typed.at(i);
        if (position && i < *position) ++before;
    }
    kept.truncate(PairingController::longestCode);
    // The cut to the longest code may have removed characters before the cursor, so it is held to
    // the new end.
    if (position) *position = std::min<int>(before, int(kept.size()));
    return kept;
}

// The service refuses the claim for good: the code was withdrawn, the till is not allowed, or the
// service no longer knows it. Anything else is worth asking again.
bool endsTheWait(ApiFailureKind kind) {
    return kind == ApiFailureKind::refused || kind == ApiFailureKind::notAllowed ||
           kind == ApiFailureKind::unpaired;
}

// Nobody waits for a launched task, so this is the last place where its exception can be caught
// and logged.
QCoro::Task<> logFailures(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (const std::exception &failure) {
        qCWarning(lcPairing) << "a pairing step failed:" << failure.what();
    } catch (...) {
        qCWarning(lcPairing) << "a pairing step failed";
    }
}
} // namespace

PairingController::PairingController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    m_pollTimer.setInterval(m_pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { launch(check()); });
    // After QML has set the properties it declares (a shorter poll, say).
    QTimer::singleShot(0, this, [this] { launch(restore()); });
}

PairingController::~PairingController() { m_pollTimer.stop(); }

QString PairingController::acceptedCode(const QString &typed) { return keepCode(typed, nullptr); }

void PairingController::setName(const QString &name) {
    if (name == m_state.name) return;
    State next = m_state;
    next.name = name;
    publish(std::move(next));
}

void PairingController::setCode(const QString &code) {
    const QString kept = acceptedCode(code);
    // The filtered text is compared, so typing a dash into an unchanged code sends no signal and
    // leaves the error standing.
    if (kept == m_state.code) return;
    State next = m_state;
    next.code = kept;
    // A corrected code is a new try: the refusal of the old one no longer applies.
    next.error.reset();
    publish(std::move(next));
}

// The text is kept as typed. It is checked only when `acceptedServer` runs, so a half-typed
// address raises no message.
void PairingController::setServer(const QString &server) {
    if (server == m_state.server) return;
    State next = m_state;
    next.server = server;
    publish(std::move(next));
}

QString PairingController::unsentMessage() const {
    if (m_state.unsent <= 0) return {};
    return QString::number(m_state.unsent) + unsentTail;
}

QVariantList PairingController::details() const {
    if (m_state.awaitingApproval) return {};
    QVariantList out;
    const auto add = [&out](const QString &label, const QString &value) {
        out.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    };
    if (!deviceName().isEmpty()) add(QStringLiteral("Device"), deviceName());
    if (!serialText().isEmpty()) add(QStringLiteral("Serial"), serialText());
    add(QStringLiteral("Build"), buildLabel);
    return out;
}

void PairingController::setPollInterval(int milliseconds) {
    // A zero interval would make the timer fire on every turn of the event loop, so 0 and negative
    // values become 1.
    milliseconds = std::max(1, milliseconds);
    if (milliseconds == m_pollInterval) return;
    m_pollInterval = milliseconds;
    m_pollTimer.setInterval(milliseconds);
    emit pollIntervalChanged();
}

void PairingController::registerPressed() { launch(registerTill()); }

void PairingController::changeServerPressed() {
    if (m_state.showServer) return;
    State next = m_state;
    next.showServer = true;
    publish(std::move(next));
}

void PairingController::startOverPressed() { launch(startOver()); }

void PairingController::waiterPressed() { launch(asWaiterDevice()); }

// Null when there was no registry at construction or it has been torn down since. Callers end
// their work on null.
Registry *PairingController::registry() const {
    if (!m_registry || m_registry->isTornDown()) return nullptr;
    return m_registry.data();
}

// Reads `m_registry` without a test, so call it only after `registry()` gave a pointer and,
// following a wait, after the generation check.
PairingService PairingController::pairing() const {
    return PairingService(m_registry->read(apiProvider), m_registry->read(secureStoreProvider));
}

// Gives the rooted form of the address, not the typed text. A refusal opens the server field with
// its message and returns none, and the callers then stop before anything is stored or sent.
std::optional<QString> PairingController::acceptedServer() {
    const QString rooted = TavriloApi::rooted(m_state.server);
    if (TavriloApi::isAcceptableBaseUrl(rooted)) return rooted;
    State next = m_state;
    next.showServer = true;
    next.serverError = refusedAddressMessage;
    publish(std::move(next));
    return std::nullopt;
}

// The rows are compared before and after because they are computed from the state: most edits,
// such as a typed letter, leave them alone and need no second signal. The state is replaced before
// the signals go out, so a slot reading it sees the new values.
void PairingController::publish(State next) {
    const QVariantList before = details();
    m_state = std::move(next);
    emit stateChanged();
    if (details() != before) emit detailsChanged();
}

// The task object dies at the end of this line, but a suspended QCoro coroutine still runs to its
// end. That is why the coroutines here watch the controller through a `QPointer`.
void PairingController::launch(QCoro::Task<> task) { auto running = logFailures(std::move(task)); }

QCoro::Task<> PairingController::restore() {
    Registry *registry = this->registry();
    if (!registry) co_return;
    QPointer<PairingController> self(this);
    GenerationGuard generation(*registry);
    const auto shown = [&] { return self && generation; };
    // Taken before the first wait, so that a registration started during any of the reads below
    // can be noticed afterwards.
    const LatestAnswer::Ticket registrationsBefore = m_registrations.current();

    auto readingUrl = registry->read(secureStoreProvider).baseUrl();
    const OptionalText storedUrl = co_await readingUrl;
    if (!shown()) co_return;
    // Copied after the wait, not before it, so a name or code typed meanwhile is not overwritten.
    State next = m_state;
    next.server = storedUrl.value_or(TavriloApi::builtInBaseUrl());
    // A till pointed at another service shows where it points at once.
    next.showServer = TavriloApi::rooted(next.server) != TavriloApi::rooted(TavriloApi::builtInBaseUrl());
    publish(std::move(next));

    // Only a warning: a database that cannot be read leaves it out rather than the rest of the screen.
    std::optional<qint64> unsent;
    try {
        OfflineStore &offline = registry->read(offlineStoreProvider);
        auto counting = offline.pendingCount();
        const std::int64_t pending = co_await counting;
        if (!shown()) co_return;
        auto listing = offline.localHolds();
        const std::vector<LocalHold> holds = co_await listing;
        if (!shown()) co_return;
        // Set only once both reads have succeeded: 3 pending sales and 2 local holds give 5. If
        // either read fails, the count in the state stays as it was.
        unsent = pending + qint64(holds.size());
    } catch (const std::exception &failure) {
        if (!shown()) co_return;
        qCWarning(lcPairing) << "the unsent count could not be read:" << failure.what();
    }

    auto readingSecret = registry->read(secureStoreProvider).claimSecret();
    const OptionalText secret = co_await readingSecret;
    if (!shown()) co_return;
    // A till restarted while it waits for approval comes straight back to waiting. A registration
    // sent meanwhile decides the step from its own answer: the secret read here may be the one it
    // has just stored, and its poll has started already.
    const bool waits = secret && m_registrations.isLatest(registrationsBefore);
    next = m_state;
    if (unsent) next.unsent = *unsent;
    if (waits) next.awaitingApproval = true;
    publish(std::move(next));
    if (waits) startPolling();

    // Started last and as a task of its own, so slow device details hold up neither the unsent
    // count nor the return to waiting.
    launch(readDevice());
}

QCoro::Task<> PairingController::readDevice() {
    Registry *registry = this->registry();
    if (!registry) co_return;
    QPointer<PairingController> self(this);
    GenerationGuard generation(*registry);
    try {
        PairingService service = pairing();
        auto labelling = service.deviceLabel();
        const QString label = co_await labelling;
        if (!self || !generation) co_return;
        auto reading = service.serial();
        const DeviceSerial serial = co_await reading;
        if (!self || !generation) co_return;
        // Label and serial are published together, so a failure in either read leaves both out.
        State next = m_state;
        next.deviceName = label;
        next.serialText = serial.value;
        publish(std::move(next));
    } catch (const std::exception &) {
        // The details are only a help; without them the side pane shows the build alone.
    }
}

QCoro::Task<> PairingController::registerTill() {
    // There is no wait between this test and setting `busy` below, so a second press cannot slip
    // in and register twice.
    if (m_state.busy) co_return;
    // Copies taken at the press, so edits made while the address is being stored do not change
    // what is sent.
    const QString name = m_state.name;
    const QString code = m_state.code;
    if (name.trimmed().isEmpty() || code.trimmed().isEmpty()) {
        State next = m_state;
        next.error = emptyFieldsMessage;
        publish(std::move(next));
        co_return;
    }
    Registry *registry = this->registry();
    if (!registry) co_return;
    const std::optional<QString> address = acceptedServer();
    if (!address) co_return;

    QPointer<PairingController> self(this);
    GenerationGuard generation(*registry);
    const auto shown = [&] { return self && generation; };
    // Makes the ticket held by a running `restore` stale, so it will not enter the waiting step on
    // its own.
    m_registrations.invalidate();
    State next = m_state;
    next.busy = true;
    next.error.reset();
    next.serverError.reset();
    publish(std::move(next));

    std::exception_ptr unexpected;
    try {
        // Every request from here on goes to the typed address, kept even when this one fails.
        auto storing = registry->read(secureStoreProvider).setBaseUrl(*address);
        co_await storing;
        // Only the registry has to be the same here. A closed screen does not stop the
        // registration, it just hears nothing of the result.
        if (generation) {
            registry->read(apiProvider).setBaseUrl(*address);
            PairingService service = pairing();
            auto registering = service.registerTill(name, code);
            // From the answer, not from the store: a till paired before still holds its old
            // device token while this registration waits for approval.
            const Registration registration = co_await registering;
            if (registration == Registration::paired) {
                if (shown()) emit paired();
            } else if (shown()) {
                next = m_state;
                next.awaitingApproval = true;
                publish(std::move(next));
                startPolling();
            }
        }
    } catch (const ApiFailure &failure) {
        if (shown()) {
            next = m_state;
            next.error = failureSentence(failure, unexpectedFailureSentence, {.doing = "pairing the till"});
            publish(std::move(next));
        }
    } catch (...) {
        // Kept and thrown again at the end, so `busy` is cleared first and the form does not stay
        // locked.
        unexpected = std::current_exception();
    }
    // Tested afresh, since a slot on `paired` may have destroyed the controller.
    if (shown()) {
        next = m_state;
        next.busy = false;
        publish(std::move(next));
    }
    if (unexpected) std::rethrow_exception(unexpected);
}

// Asks at once and then at each interval: with 3000 ms, at 0, 3000, 6000 and so on. Stopping first
// makes a repeated call start the count again. If a claim is already in flight, the immediate
// check does nothing.
void PairingController::startPolling() {
    m_pollTimer.stop();
    m_pollTimer.start(m_pollInterval);
    launch(check());
}

QCoro::Task<> PairingController::check() {
    // One request at a time: a slow answer makes the following ticks do nothing.
    if (m_state.claimInFlight) co_return;
    Registry *registry = this->registry();
    if (!registry) co_return;
    QPointer<PairingController> self(this);
    GenerationGuard generation(*registry);
    const auto shown = [&] { return self && generation; };
    State next = m_state;
    next.claimInFlight = true;
    publish(std::move(next));

    std::exception_ptr unexpected;
    try {
        PairingService service = pairing();
        auto claiming = service.claim();
        const std::optional<QString> token = co_await claiming;
        // Any answer proves the service can be reached, even one without a token, so the note
        // about the connection goes. The `shown` test must come first, as `m_state` is gone with
        // the controller.
        if (shown() && m_state.pollNote) {
            next = m_state;
            next.pollNote.reset();
            publish(std::move(next));
        }
        // No token means the approval is still open, and the timer simply runs on.
        if (token && self) {
            m_pollTimer.stop();
            emit paired();
        }
    } catch (const ApiFailure &failure) {
        if (shown()) {
            next = m_state;
            // A final refusal stops the timer and returns to the form with the reason. Any other
            // failure leaves the timer running and shows only a note, so the next tick tries
            // again.
            if (endsTheWait(failure.kind)) {
                m_pollTimer.stop();
                next.awaitingApproval = false;
                next.pollNote.reset();
                next.error =
                    failureSentence(failure, unexpectedFailureSentence, {.doing = "waiting for approval"});
            } else {
                next.pollNote = unreachableNote;
            }
            publish(std::move(next));
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Tests the controller alone, unlike the steps above: if the flag stayed set after a change of
    // registry, every later check would return at once.
    if (self) {
        next = m_state;
        next.claimInFlight = false;
        publish(std::move(next));
    }
    if (unexpected) std::rethrow_exception(unexpected);
}

QCoro::Task<> PairingController::startOver() {
    // Stopped before the first wait, so no tick starts a new claim while the secret is being
    // cleared.
    m_pollTimer.stop();
    Registry *registry = this->registry();
    if (!registry) co_return;
    QPointer<PairingController> self(this);
    GenerationGuard generation(*registry);
    // The stored secret has to go before the form returns, or the next `restore` would lead
    // straight back to waiting. Name and code stay filled in.
    auto clearing = registry->read(secureStoreProvider).setClaimSecret(std::nullopt);
    co_await clearing;
    if (!self || !generation) co_return;
    State next = m_state;
    next.awaitingApproval = false;
    publish(std::move(next));
}

QCoro::Task<> PairingController::asWaiterDevice() {
    auto settingUp = asOtherDevice(QStringLiteral("waiter"), &PairingController::waiterDevice);
    co_await settingUp;
}

// Sets the till up as another kind of device without registering it. The address and the kind are
// both stored before `hand` is called, so whatever reacts to it finds them in place. Losing the
// controller does not stop the storing; only the final call is left out.
QCoro::Task<> PairingController::asOtherDevice(QString kind, Hand hand) {
    Registry *registry = this->registry();
    if (!registry) co_return;
    const std::optional<QString> address = acceptedServer();
    if (!address) co_return;
    QPointer<PairingController> self(this);
    GenerationGuard generation(*registry);

    auto storingUrl = registry->read(secureStoreProvider).setBaseUrl(*address);
    co_await storingUrl;
    if (!generation) co_return;
    auto storingKind = registry->read(secureStoreProvider).setDeviceKind(kind);
    co_await storingKind;
    if (!generation) co_return;
    registry->read(apiProvider).setBaseUrl(*address);
    if (self) (this->*hand)();
}

// Rewrites the input instead of refusing it, so a pasted "AB-12" becomes "AB12" with the cursor
// moved to match. The result is acceptable even when empty; `registerTill` is what turns down an
// empty code.
QValidator::State PairingCodeValidator::validate(QString &input, int &position) const {
    input = keepCode(input, &position);
    return Acceptable;
}
