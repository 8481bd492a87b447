/*
 * Runs the help chat: sends questions, shows the thread that comes back, and lists and reopens
 * past threads. The screen's data sits in one State, which the methods copy, change and hand to
 * publish. The requests are coroutines that copy m_state anew after the wait, so changes made
 * meanwhile are kept, and check first that the controller and its registry are still there. While
 * a question is out, a row of timers moves the stage label along until send stops them.
 */
#include "features/support/help_controller.h"

#include "core/api_failure.h"
#include "core/date_time.h"
#include "core/device_clock.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/link_monitor.h"
#include "core/tavrilo_api.h"
#include "features/support/support_timers.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(helpLog, "tavrilo.help")

std::optional<QString> textOrNone(const Json &value) {
    // null stays none and does not become a text, because callers tell the two apart:
    // restingNoteOf goes by whether a turn has a model.
    if (value.is_null()) return std::nullopt;
    return json_values::textForm(value);
}

// The "data" object of an answer; an empty one when it is missing.
Json dataOf(const Json &answer) {
    const Json &data = json_values::at(answer, "data");
    return data.is_object() ? data : Json::object();
}

QString clockTime(const QTime &time) {
    // Hours 0 and 12 both show as 12: 00:05 gives "12:05 AM", 13:07 gives "1:07 PM".
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return u"%1:%2 %3"_s.arg(hour)
        .arg(time.minute(), 2, 10, QChar(u'0'))
        .arg(time.hour() < 12 ? u"AM"_s : u"PM"_s);
}
} // namespace

HelpTurn HelpTurn::fromJson(const Json &turn) {
    HelpTurn read;
    // Without a role in the answer the turn keeps the default that HelpTurn gives it.
    if (const Json &role = json_values::at(turn, "role"); !role.is_null())
        read.role = json_values::textForm(role);
    read.body = json_values::textForm(json_values::at(turn, "body"));
    if (const Json &chapters = json_values::at(turn, "chapters"); chapters.is_array())
        for (const Json &chapter : chapters)
            if (chapter.is_object())
                read.chapters.push_back({.title = json_values::textForm(json_values::at(chapter, "title")),
                                         .menu = textOrNone(json_values::at(chapter, "menu"))});
    read.model = textOrNone(json_values::at(turn, "model"));
    return read;
}

PastThread PastThread::fromJson(const Json &thread) {
    return {.id = json_values::integerPart(json_values::at(thread, "id")).value_or(0),
            .title = json_values::textForm(json_values::at(thread, "title")),
            .at = textOrNone(json_values::at(thread, "updated_at"))};
}

HelpController::HelpController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    follow();
}

HelpController::HelpController(Registry &registry, QObject *parent) : QObject(parent), m_registry(&registry) {
    follow();
}

// The stage timers' callbacks hold `this`, so they are cancelled before the members go.
HelpController::~HelpController() { stopStages(); }

void HelpController::follow() {
    m_api = &m_registry->read(apiProvider);
    // Signal to signal: online() reads the monitor on each call, so there is no copy here to keep
    // in step.
    connect(&m_registry->read(linkProvider), &LinkMonitor::onlineChanged, this,
            &HelpController::onlineChanged);
}

bool HelpController::online() const { return live() && m_registry->read(linkProvider).online(); }

QString HelpController::title() const { return m_state.showingPast ? u"Past questions"_s : u"Help"_s; }

// The clamp keeps the index within 0 to 3 whatever the stage holds.
QString HelpController::stageLabel() const { return stageLabels[std::clamp(m_state.stage, 0, 3)]; }

// An answer the assistant did not write came from the manual alone; the note says whether the manual
// had anything, so it never reads "found" under an answer that found nothing.
QString HelpController::restingNoteOf(const HelpTurn &turn) {
    // The user's own turns and turns with a model get no note; turnsForView takes an empty note as
    // "not resting".
    if (turn.mine() || turn.model) return {};
    return turn.chapters.empty()
               ? u"Nothing in the manual matched — the assistant is resting until next month."_s
               : u"Found in the manual — the assistant is resting until next month."_s;
}

QVariantList HelpController::turnsForView() const {
    QVariantList out;
    for (const HelpTurn &turn : m_state.turns) {
        QVariantList chapters;
        for (const HelpChapter &chapter : turn.chapters)
            chapters.push_back(
                QVariantMap{{u"title"_s, chapter.title}, {u"menu"_s, chapter.menu.value_or(QString())}});
        const QString note = restingNoteOf(turn);
        out.push_back(QVariantMap{{u"mine"_s, turn.mine()},
                                  {u"body"_s, turn.body},
                                  {u"chapters"_s, chapters},
                                  {u"resting"_s, !note.isEmpty()},
                                  {u"restingNote"_s, note}});
    }
    return out;
}

QVariantList HelpController::pastForView() const {
    QVariantList out;
    // None means the list has not been read yet; the view gets an empty list until loadPast
    // publishes one.
    if (!m_state.pastThreads) return out;
    // Read once for all rows, so that every thread is measured against the same "today".
    const QDateTime now =
        live() ? m_registry->read(deviceClockProvider).now().toQDateTime() : QDateTime::currentDateTimeUtc();
    // The id goes out as text, since a QML number is a double and exact only up to 2^53; `open`
    // turns it back into a number.
    for (const PastThread &thread : *m_state.pastThreads)
        out.push_back(QVariantMap{{u"id"_s, json_values::idText(thread.id)},
                                  {u"title"_s, thread.title},
                                  {u"when"_s, thread.at ? whenLabel(*thread.at, now) : QString()}});
    return out;
}

// Today's threads show the time alone, older ones day before month and no year: 2 May at 14:05
// reads "2:05 PM" on that day and "2/5 · 2:05 PM" on the next. A time neither parser can read
// gives an empty label.
QString HelpController::whenLabel(const QString &updatedAt, const QDateTime &now) {
    // A time written without an offset is read as the till's local time.
    QDateTime local = QDateTime::fromString(updatedAt.trimmed(), Qt::ISODateWithMs);
    if (!local.isValid()) {
        const std::optional<UtcTime> at = parseIsoToUtc(updatedAt);
        if (!at) return {};
        local = at->toQDateTime();
    }
    // Converted before the dates are compared, because a UTC time late in the evening may already
    // belong to the next local day.
    local = local.toLocalTime();
    const QDate today = now.toLocalTime().date();
    if (local.date() == today) return clockTime(local.time());
    return u"%1/%2 · %3"_s.arg(local.date().day()).arg(local.date().month()).arg(clockTime(local.time()));
}

// Takes a whole State, so a listener never sees one half changed. Copy m_state right before
// changing it: an older copy would undo whatever was published in between.
void HelpController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

bool HelpController::ask(const QString &question) {
    const QString trimmed = question.trimmed();
    // One question at a time: false means nothing was sent and nothing changed, so the caller can
    // keep the typed text.
    if (trimmed.isEmpty() || m_state.busy || !live()) return false;
    State next = m_state;
    next.busy = true;
    next.error.reset();
    next.showingPast = false;
    next.pendingQuestion = trimmed;
    publish(std::move(next));
    // Runs after the publish above, because it copies m_state and would otherwise lose the busy
    // flag, and before `send`, which stops the timers at its end: an answer that came at once
    // would leave timers started later still running.
    startStages();
    emit scrollToEnd();
    auto sending = send(trimmed);
    return true;
}

void HelpController::takeThread(State &into, const Json &data) {
    const Json &id = json_values::at(data, "id");
    const Json &messages = json_values::at(data, "messages");
    // Checked before `into` is touched. A missing id or message list passes; a wrong type throws,
    // which `send` shows as unreadableAnswer and `load` as couldNotOpen.
    if ((!id.is_null() && !id.is_number()) || (!messages.is_null() && !messages.is_array()))
        throw std::invalid_argument("a help answer that is not a thread");
    into.threadId = json_values::integerPart(id);
    // The answer carries the thread's messages as a whole, so the turns are replaced; appending
    // would show earlier ones twice.
    into.turns.clear();
    if (messages.is_array())
        for (const Json &turn : messages)
            if (turn.is_object()) into.turns.push_back(HelpTurn::fromJson(turn));
}

QCoro::Task<> HelpController::send(QString question) {
    QPointer self(this);
    Json body{{"question", question.toStdString()}};
    // Sent only inside a thread; without it the question belongs to no earlier one.
    if (m_state.threadId) body["thread_id"] = *m_state.threadId;
    std::optional<QString> error;
    std::optional<State> answered;
    try {
        const Json answer = co_await m_api->post(u"help/ask"_s, body);
        if (!self || !live()) co_return;
        State next = m_state;
        takeThread(next, dataOf(answer));
        // A new question may have started a thread: the past list is read again when next shown.
        next.pastThreads.reset();
        // Set only once the thread has been read to the end, so a failure halfway leaves the shown
        // turns as they were.
        answered = std::move(next);
    } catch (const ApiFailure &failure) {
        error = failureSentence(failure, unreadableAnswer, {.doing = "asking for help"});
    } catch (const std::exception &unexpected) {
        qCWarning(helpLog) << "asking for help:" << unexpected.what();
        error = unreadableAnswer;
    }
    // The order matters: `self` guards the members, the timers are stopped even when the registry
    // is gone, and only then does live() decide whether there is still something to publish.
    if (!self) co_return;
    stopStages();
    if (!live()) co_return;
    // After a failure this is the current state, so the conversation stays and only the error is
    // added.
    State next = answered.value_or(m_state);
    if (error) next.error = error;
    next.busy = false;
    next.pendingQuestion.reset();
    publish(std::move(next));
    emit scrollToEnd();
}

void HelpController::open(const QString &threadText) {
    const std::optional<std::int64_t> threadId = json_values::wholeId(threadText);
    if (!threadId || !live()) return;
    State next = m_state;
    next.showingPast = false;
    next.error.reset();
    next.pendingQuestion.reset();
    // Leaves the past list at once; the turns shown before stay until `load` brings the new ones.
    publish(std::move(next));
    auto loading = load(*threadId);
}

QCoro::Task<> HelpController::load(std::int64_t threadId) {
    QPointer self(this);
    try {
        const Json answer = co_await m_api->get(u"help/threads/"_s + QString::number(threadId));
        if (!self || !live()) co_return;
        State next = m_state;
        takeThread(next, dataOf(answer));
        publish(std::move(next));
        emit scrollToEnd();
    } catch (const std::exception &failure) {
        // An ApiFailure is an ordinary outcome of a request and is only shown. Anything else, such
        // as the invalid_argument of takeThread, is logged as well.
        if (!dynamic_cast<const ApiFailure *>(&failure))
            qCWarning(helpLog) << "opening a thread:" << failure.what();
        if (!self || !live()) co_return;
        State next = m_state;
        next.error = couldNotOpen;
        publish(std::move(next));
    }
}

void HelpController::openPast() {
    if (!live()) return;
    State next = m_state;
    next.showingPast = true;
    next.error.reset();
    publish(std::move(next));
    // A list already read is used again until `send` drops it after an answered question.
    if (m_state.pastThreads) return;
    auto loading = loadPast();
}

QCoro::Task<> HelpController::loadPast() {
    QPointer self(this);
    std::vector<PastThread> threads;
    try {
        const Json answer = co_await m_api->get(u"help/threads"_s);
        if (const Json &data = json_values::at(answer, "data"); data.is_array())
            for (const Json &thread : data)
                if (thread.is_object()) threads.push_back(PastThread::fromJson(thread));
    } catch (const std::exception &failure) {
        if (!dynamic_cast<const ApiFailure *>(&failure))
            qCWarning(helpLog) << "listing threads:" << failure.what();
        // An exception may come after some threads were read; a partial list would pass for the
        // whole one.
        threads.clear();
    }
    if (!self || !live()) co_return;
    State next = m_state;
    next.pastThreads = std::move(threads);
    publish(std::move(next));
}

// Leaves pastThreads in place, so opening the past list afterwards needs no new request.
void HelpController::newChat() {
    State next = m_state;
    next.threadId.reset();
    next.turns.clear();
    next.error.reset();
    next.pendingQuestion.reset();
    next.showingPast = false;
    publish(std::move(next));
}

void HelpController::back() {
    State next = m_state;
    next.showingPast = false;
    publish(std::move(next));
}

void HelpController::startStages() {
    stopStages();
    State next = m_state;
    next.stage = 0;
    publish(std::move(next));
    SupportTimers &timers = m_registry->read(supportTimersProvider);
    // The timers all start now, so each delay counts from the question and not from the stage
    // before. The first one, i = 0, moves the label to stage 1; stage 0 was published above.
    for (std::size_t i = 0; i < stageAfterMs.size(); ++i) {
        auto timer = timers.make();
        const int stage = int(i) + 1;
        timer->start(std::chrono::milliseconds(stageAfterMs[i]), [this, stage] {
            if (!live()) return;
            // Copied when the timer fires, not when it is set, so the state published in between
            // is kept.
            State moved = m_state;
            moved.stage = stage;
            publish(std::move(moved));
        });
        m_stageTimers.push_back(std::move(timer));
    }
}

void HelpController::stopStages() {
    // Each timer is cancelled before the list lets go of it, so no late callback can move the
    // stage of a question that has ended.
    for (auto &timer : m_stageTimers)
        timer->cancel();
    m_stageTimers.clear();
}
