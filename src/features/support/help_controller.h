#pragma once

// The help chat: a question goes to the service, which looks it up in its manual and answers with
// the whole thread, the chapters it used and the menu path to each. Threads live on the service;
// the screen keeps only the open thread's id and its turns, which every answer replaces whole.
// Help works only online: an old copy of the manual would send the cashier to the wrong screen.

#include "core/registry.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RetryTimer;
class TavriloApi;

struct HelpChapter {
    QString title{};
    std::optional<QString> menu{};
    bool operator==(const HelpChapter &) const = default;
};

struct HelpTurn {
    QString role = QStringLiteral("assistant");
    QString body{};
    std::vector<HelpChapter> chapters{};
    // None when the answer was taken from the manual without a model.
    std::optional<QString> model{};

    bool mine() const { return role == u"user"; }
    // Every value is taken as its text form; chapters that are not objects are skipped.
    static HelpTurn fromJson(const nlohmann::ordered_json &turn);
    bool operator==(const HelpTurn &) const = default;
};

struct PastThread {
    std::int64_t id = 0;
    QString title{};
    std::optional<QString> at{};
    static PastThread fromJson(const nlohmann::ordered_json &thread);
    bool operator==(const PastThread &) const = default;
};

class HelpController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    // {mine, body, chapters: [{title, menu}], resting, restingNote} per turn.
    Q_PROPERTY(QVariantList turns READ turnsForView NOTIFY stateChanged)
    Q_PROPERTY(bool threadOpen READ threadOpen NOTIFY stateChanged)
    Q_PROPERTY(QString pendingQuestion READ pendingQuestion NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString stageLabel READ stageLabel NOTIFY stateChanged)
    Q_PROPERTY(bool showingPast READ showingPast NOTIFY stateChanged)
    Q_PROPERTY(bool pastLoaded READ pastLoaded NOTIFY stateChanged)
    // {id, title, when} per past thread.
    Q_PROPERTY(QVariantList pastThreads READ pastForView NOTIFY stateChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
public:
    static inline const QString couldNotOpen = QStringLiteral("That conversation could not be opened.");
    static inline const QString unreadableAnswer =
        QStringLiteral("The answer could not be read. Try again — if it keeps happening, call support.");
    // The progress labels and when each shows, counted from the moment the question was sent.
    static inline const std::array<QString, 4> stageLabels{
        QStringLiteral("Thinking"), QStringLiteral("Looking through the manual"),
        QStringLiteral("Reading the chapter"), QStringLiteral("Writing the answer")};
    static constexpr std::array<int, 3> stageAfterMs{1800, 4200, 8000};

    struct State {
        std::vector<HelpTurn> turns{};
        std::optional<std::int64_t> threadId{};
        std::optional<QString> pendingQuestion{};
        std::optional<QString> error{};
        bool busy = false;
        int stage = 0;
        std::optional<std::vector<PastThread>> pastThreads{};
        bool showingPast = false;
    };

    // On the registry of the current generation.
    explicit HelpController(QObject *parent = nullptr);
    explicit HelpController(Registry &registry, QObject *parent = nullptr);
    ~HelpController() override;

    const State &state() const { return m_state; }
    QString title() const;
    QVariantList turnsForView() const;
    bool threadOpen() const { return m_state.threadId.has_value(); }
    QString pendingQuestion() const { return m_state.pendingQuestion.value_or(QString()); }
    QString error() const { return m_state.error.value_or(QString()); }
    bool busy() const { return m_state.busy; }
    int stage() const { return m_state.stage; }
    QString stageLabel() const;
    bool showingPast() const { return m_state.showingPast; }
    bool pastLoaded() const { return m_state.pastThreads.has_value(); }
    QVariantList pastForView() const;
    bool online() const;

    // Sends the question; false when it was not taken (blank, or an answer is awaited), so the
    // screen keeps the field as it is.
    Q_INVOKABLE bool ask(const QString &question);
    // A past thread by its "id" text; a text that is no id opens nothing.
    Q_INVOKABLE void open(const QString &threadId);
    Q_INVOKABLE void openPast();
    Q_INVOKABLE void newChat();
    Q_INVOKABLE void back();

    // The time label of a past thread: "2:05 PM" on the day of `now`, else "3/3 · 9:30 AM"; empty for
    // text that is not a date and time. Both in local time.
    static QString whenLabel(const QString &updatedAt, const QDateTime &now);

signals:
    void stateChanged();
    void onlineChanged();
    // The chat moved: the screen scrolls to its end after the next frame.
    void scrollToEnd();

private:
    static QString restingNoteOf(const HelpTurn &turn);
    void follow();
    bool live() const { return m_registry && !m_registry->isTornDown(); }
    void publish(State next);
    void startStages();
    void stopStages();
    // The thread an answer carries into the state; throws for an answer that is not a thread.
    static void takeThread(State &into, const nlohmann::ordered_json &data);
    QCoro::Task<> send(QString question);
    QCoro::Task<> load(std::int64_t threadId);
    QCoro::Task<> loadPast();

    QPointer<Registry> m_registry;
    TavriloApi *m_api = nullptr;
    std::vector<std::unique_ptr<RetryTimer>> m_stageTimers;
    State m_state;
};
