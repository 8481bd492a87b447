// The help chat on the fake service: the progress labels on the test's clock, "thread_id" only while
// a thread is open, the past questions read once until the next question, a thread opened and the
// failures of each call, the time labels of past threads, and the screen with its chapters, the
// offline box and the past list, with screenshots.

#include "core/link_monitor.h"
#include "features/support/help_controller.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/view_values.h"
#include "support/wide_ids.h"
#include "till_support/support_timers_bench.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// Builds the answer body with the thread under "data". Entries of `messages` go in as they are, so
// a test can also put in something that is no turn, such as the bare 5 used further down.
Json helpThread(std::int64_t id, const std::vector<Json> &messages) {
    return Json{{"data", {{"id", id}, {"messages", messages}}}};
}

// A turn of the user's own. It carries no "model" key at all, and "chapters" is written as an
// explicit empty array because an empty brace pair would become JSON null.
Json question(const char *body) {
    return Json{{"role", "user"}, {"body", body}, {"chapters", Json::array()}};
}

// An assistant turn that names a model by default. Passing nullptr sends "model": null, which is
// how the tests below get an answer marked as resting.
Json answerTurn(const char *body, const std::vector<Json> &chapters, const Json &model = "tavrilo-help-1") {
    return Json{{"role", "assistant"}, {"body", body}, {"chapters", chapters}, {"model", model}};
}

// The common start of the tests that talk to the service: a till on the fake service, timers the
// test moves by hand, and a good answer for both the question and the past list. A test that needs
// another answer calls `on` again for the same route before the request goes out.
struct HelpGround {
    FakeServiceTill till;
    SupportTimerBench timers;
    HelpGround() {
        // The bench's timers have to be in the registry before a HelpController is built on it.
        // Otherwise the controller's waits would run on real time and `timers.armed()` would have
        // nothing to move.
        timers.placeIn(till.registry.registry());
        till.service.on("POST", u"help/ask"_s)
            .reply(200, helpThread(41, {question("Where is the printer?"),
                                        answerTurn("Open Printers on the rail.",
                                                   {{{"title", "Printers"}, {"menu", "Rail › Printers"}}})}));
        // The list holds one thread with the id that the default answer gives, 41, and a null
        // time, so a missing time is part of the ordinary case.
        till.service.on("GET", u"help/threads"_s)
            .reply(200,
                   {{"data", {{{"id", 41}, {"title", "Where is the printer?"}, {"updated_at", nullptr}}}}});
    }
    // Counts requests that reached the service, so a question turned down inside the controller
    // does not show up here.
    qsizetype asks() const { return till.service.count("POST", u"help/ask"_s); }
    qsizetype pastReads() const { return till.service.count("GET", u"help/threads"_s); }
};

// An item that is not found gives "<missing>" and not an empty text; otherwise a check that a
// field is empty would also pass when the field is gone.
QString helpText(QmlHarness &h, const QString &name) {
    QQuickItem *item = h.find(name);
    return item ? item->property("text").toString() : u"<missing>"_s;
}

// How many items of that name stand below `from`, delegates included.
int countNamed(QQuickItem *from, const QString &name) {
    // Walks the visual tree through childItems(), the tree in which a Repeater places its
    // delegates. The starting item counts too, so a `from` with the wanted name adds one.
    int found = from->objectName() == name ? 1 : 0;
    for (QQuickItem *child : from->childItems())
        found += countNamed(child, name);
    return found;
}

// A time in this machine's own zone. The label tests turn it into UTC text and expect the local
// hour back, which keeps their expected labels right in whatever zone they run.
QDateTime localAt(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without that ending, which then runs once per row and reads its
// columns with QFETCH.
class TestHelpChat : public QObject {
    Q_OBJECT
private slots:
    // The labels move on at 1.8, 4.2 and 8 s of the test's clock until the answer replaces them.
    void stagesWhileTheAnswerIsAwaited_data() {
        // `elapsed` is a number of timers that have run out, not seconds. For an answer at 5 s the
        // waits of 1.8 s and 4.2 s are over and the one of 8 s is not, hence 2.
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("answer at 1 s") << 0 << QStringList{u"Thinking"_s};
        QTest::newRow("answer at 5 s")
            << 2 << QStringList{u"Thinking"_s, u"Looking through the manual"_s, u"Reading the chapter"_s};
        QTest::newRow("answer at 9 s") << 3
                                       << QStringList{u"Thinking"_s, u"Looking through the manual"_s,
                                                      u"Reading the chapter"_s, u"Writing the answer"_s};
    }
    void stagesWhileTheAnswerIsAwaited() {
        QFETCH(int, elapsed);
        QFETCH(QStringList, labels);
        HelpGround g;
        // The gate holds the answer back until the test opens it, so the labels can be read while
        // the controller is surely still waiting.
        auto gate = std::make_shared<FakeGate>();
        // The answer holds a single turn, so the count of one at the end shows that the turns come
        // from the service's answer and not from adding the question to the chat locally.
        g.till.service.on("POST", u"help/ask"_s).waitFor(gate).reply(200, helpThread(41, {question("q")}));
        HelpController help(g.till.registry.registry());
        // The blanks around the question are there on purpose: both the pending question and the
        // "question" that is sent must come out trimmed.
        QVERIFY(help.ask(u"  Where is the printer?  "_s));
        QVERIFY(help.busy());
        QCOMPARE(help.pendingQuestion(), u"Where is the printer?"_s);
        std::vector<std::chrono::milliseconds> armed;
        // All three waits are armed together when the question goes out, each measured from that
        // moment. If they were chained, one timer would be armed here and the later delays would
        // be differences, such as 2400 ms instead of 4200.
        for (auto *timer : g.timers.armed())
            armed.push_back(*timer->armedFor());
        QCOMPARE(armed, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1800),
                                                                std::chrono::milliseconds(4200),
                                                                std::chrono::milliseconds(8000)}));
        QStringList seen{help.stageLabel()};
        for (int i = 0; i < elapsed; ++i) {
            // A timer that has run out is no longer armed, so the front of the list is the next
            // stage on each pass. With `elapsed` at 2 the loop ends the 1.8 s wait, then the 4.2 s
            // one, and `seen` holds three labels.
            g.timers.armed().front()->elapse();
            seen << help.stageLabel();
        }
        QCOMPARE(seen, labels);
        gate->open();
        // The answer comes through the event loop, so the end of the wait has to be polled for and
        // cannot be checked straight after the gate opens.
        QTRY_VERIFY(!help.busy());
        // The answer must also drop the waits that have not run out. In the first row all three
        // are still armed when it comes, and one left over could change the label of a later
        // question.
        QVERIFY(g.timers.live.empty());
        QCOMPARE(help.pendingQuestion(), QString());
        QCOMPARE(help.state().turns.size(), size_t(1));
        QCOMPARE(QString::fromStdString(g.till.service.last().json["question"].get<std::string>()),
                 u"Where is the printer?"_s);
    }

    // "thread_id" goes only while a thread is open; a second tap while waiting, or a blank
    // question, sends nothing.
    void threadIdOnlyForAnOpenThread() {
        HelpGround g;
        HelpController help(g.till.registry.registry());
        // A question of blanks is turned down at once, with false as the result. The count of one
        // request below covers this call as well.
        QVERIFY(!help.ask(u"   "_s));
        QVERIFY(help.ask(u"Where is the printer?"_s));
        // No event loop has run since the question before, so the controller is still busy and
        // this one must be refused, not queued.
        QVERIFY(!help.ask(u"And the drawer?"_s));
        QTRY_VERIFY(!help.busy());
        QCOMPARE(g.asks(), 1);
        QVERIFY(!g.till.service.last().json.contains("thread_id"));
        // The id and both turns are taken from the answer. Holding the id is what makes the next
        // question carry "thread_id".
        QCOMPARE(help.state().threadId, std::optional<std::int64_t>(41));
        QCOMPARE(help.state().turns.size(), size_t(2));
        QVERIFY(help.threadOpen());

        QVERIFY(help.ask(u"And the drawer?"_s));
        QTRY_VERIFY(!help.busy());
        COMPARE_JSON(g.till.service.last().json["thread_id"], Json(41));

        // A new chat drops the turns and the id together. If the id stayed, the next question
        // would be added to the old thread although the screen shows an empty chat.
        help.newChat();
        QVERIFY(help.state().turns.empty());
        QVERIFY(!help.threadOpen());
        QVERIFY(help.ask(u"Something new"_s));
        QTRY_VERIFY(!help.busy());
        QCOMPARE(g.asks(), 3);
        QVERIFY(!g.till.service.last().json.contains("thread_id"));
    }

    // A refused question shows the service's sentence and leaves the thread as it was.
    void aFailedAskKeepsTheTurns() {
        HelpGround g;
        HelpController help(g.till.registry.registry());
        // A good first answer puts two turns in place, so that the failures below have something
        // they could lose.
        QVERIFY(help.ask(u"Where is the printer?"_s));
        QTRY_VERIFY(!help.busy());
        // From here on the same route refuses. The sentence shown has to be the "message" of the
        // body.
        g.till.service.on("POST", u"help/ask"_s).reply(422, {{"message", "Ask a shorter question."}});
        QVERIFY(help.ask(u"And?"_s));
        QTRY_VERIFY(!help.busy());
        QCOMPARE(help.error(), u"Ask a shorter question."_s);
        QCOMPARE(help.state().turns.size(), size_t(2));
        // The pending question and the timers are cleared on failure as on success; a leftover of
        // either would make the chat look as if it still waited.
        QCOMPARE(help.pendingQuestion(), QString());
        QVERIFY(g.timers.live.empty());

        // An answer that is not a thread ends the wait with a sentence instead of a silent stop.
        g.till.service.on("POST", u"help/ask"_s).reply(200, {{"data", {{"id", "x"}, {"messages", 3}}}});
        QVERIFY(help.ask(u"And?"_s));
        QTRY_VERIFY(!help.busy());
        QCOMPARE(help.error(), HelpController::unreadableAnswer);
        QCOMPARE(help.state().turns.size(), size_t(2));
    }

    // The past list is read once and again only after a question; a failed read lists nothing.
    void pastThreadsReadOnceUntilTheNextAsk() {
        HelpGround g;
        HelpController help(g.till.registry.registry());
        // The view switches to the past list at once and the rows come later, which is why
        // `showingPast` is checked directly and `pastLoaded` is polled.
        help.openPast();
        QVERIFY(help.showingPast());
        QCOMPARE(help.title(), u"Past questions"_s);
        QTRY_VERIFY(help.pastLoaded());
        QCOMPARE(help.pastForView().size(), 1);
        help.back();
        QCOMPARE(help.title(), u"Help"_s);
        help.openPast();
        // Checked without polling: the list read the first time is still held, so the second
        // opening has nothing to wait for, and the count of reads stays at one.
        QVERIFY(help.pastLoaded());
        QCOMPARE(g.pastReads(), 1);

        QVERIFY(help.ask(u"Where is the printer?"_s));
        // Asking from the past list leads back to the chat before the answer is there.
        QVERIFY(!help.showingPast());
        QTRY_VERIFY(!help.busy());
        // The question may have added or moved a thread, so the held list no longer counts as
        // loaded and the next opening reads again.
        QVERIFY(!help.pastLoaded());
        g.till.service.on("GET", u"help/threads"_s).reply(500);
        help.openPast();
        // A failed read also counts as loaded. The view is left with an empty list and no error
        // sentence, and does not wait on.
        QTRY_VERIFY(help.pastLoaded());
        QCOMPARE(g.pastReads(), 2);
        QVERIFY(help.pastForView().isEmpty());
        QCOMPARE(help.error(), QString());
    }

    // A past thread replaces the chat; one that cannot be read leaves it and says so.
    void openingAPastThread() {
        HelpGround g;
        // The 5 at the end is no turn and is skipped, so two turns remain from three messages. One
        // odd entry must not make the whole thread unreadable.
        g.till.service.on("GET", u"help/threads/7"_s)
            .reply(200, helpThread(7, {question("Void a sale?"), answerTurn("Open Sales.", {}, nullptr), 5}));
        g.till.service.on("GET", u"help/threads/8"_s).reply(404, {{"message", "Not found."}});
        HelpController help(g.till.registry.registry());
        help.openPast();
        help.open(u"7"_s);
        QVERIFY(!help.showingPast());
        QTRY_COMPARE(help.state().threadId, std::optional<std::int64_t>(7));
        QCOMPARE(help.state().turns.size(), size_t(2));
        const QVariantList turns = help.turnsForView();
        // The question has no model either, yet it is not resting: the mark needs an assistant
        // turn as well as a missing model.
        QCOMPARE(turns.at(0).toMap().value(u"resting"_s).toBool(), false);
        QCOMPARE(turns.at(1).toMap().value(u"resting"_s).toBool(), true);

        help.open(u"8"_s);
        // The sentence is the controller's own and not the "Not found." of the answer. Polling on
        // the error also makes sure the failure has arrived before the old thread's id and turns
        // are compared.
        QTRY_COMPARE(help.error(), HelpController::couldNotOpen);
        QCOMPARE(help.state().threadId, std::optional<std::int64_t>(7));
        QCOMPARE(help.state().turns.size(), size_t(2));
    }

    // The note under an answer the assistant did not write says what the manual gave: chapters
    // found, or nothing found, never "Found in the manual" under "I could not find that".
    void restingNote_data() {
        // `chapters` and `model` say what the answer turn carries. A turn with a model gets no
        // note, and without one the chapters choose between the two sentences.
        QTest::addColumn<bool>("chapters");
        QTest::addColumn<bool>("model");
        QTest::addColumn<QString>("note");
        QTest::newRow("chapters found")
            << true << false << u"Found in the manual — the assistant is resting until next month."_s;
        QTest::newRow("nothing found")
            << false << false
            << u"Nothing in the manual matched — the assistant is resting until next month."_s;
        QTest::newRow("the assistant's own") << false << true << QString();
    }
    void restingNote() {
        QFETCH(bool, chapters);
        QFETCH(bool, model);
        QFETCH(QString, note);
        HelpGround g;
        std::vector<Json> found;
        if (chapters) found.push_back({{"title", "Adding a printer"}, {"menu", "Rail › Printers"}});
        g.till.service.on("GET", u"help/threads/7"_s)
            .reply(200, helpThread(7, {question("Printer?"),
                                       answerTurn(chapters ? "Open Printers."
                                                           : "I could not find that in the manual.",
                                                  found, model ? Json("tavrilo-help-1") : Json(nullptr)),
                                       5}));
        HelpController help(g.till.registry.registry());
        help.open(u"7"_s);
        QTRY_COMPARE(help.state().turns.size(), size_t(2));
        const QVariantList turns = help.turnsForView();
        // The question lacks a model and chapters, just like an answer for which nothing matched,
        // but it must not get a note.
        QCOMPARE(turns.at(0).toMap().value(u"restingNote"_s).toString(), QString());
        QCOMPARE(turns.at(1).toMap().value(u"restingNote"_s).toString(), note);
    }

    // A past thread's id no JS number holds, as the list holds it and hands it back, opens that
    // thread, never the one beside it; a text that is no id opens nothing.
    void wideThreadIdsComeBackWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideThreadIdsComeBackWhole() {
        QFETCH(qint64, id);
        HelpGround g;
        // The list also holds the id one below. A double holds whole numbers exactly only up to
        // 2^53, so an id that passed through a JS number could turn into a neighbour; the last
        // check would catch a request for this one.
        g.till.service.on("GET", u"help/threads"_s)
            .reply(200, {{"data",
                          {{{"id", id}, {"title", "Void a sale?"}, {"updated_at", nullptr}},
                           {{"id", id - 1}, {"title", "Printers?"}, {"updated_at", nullptr}}}}});
        g.till.service.on("GET", u"help/threads/%1"_s.arg(id))
            .reply(200, helpThread(id, {question("Void a sale?")}));
        HelpController help(g.till.registry.registry());
        help.openPast();
        QTRY_VERIFY(help.pastLoaded());
        // Texts that are no id must leave the past list showing. A real `open` closes it straight
        // away, so the check after the loop would notice one that got through.
        for (const QString &garbage : wide_ids::garbage)
            help.open(garbage);
        QVERIFY(help.showingPast());
        // The id is taken from the row the view gets and handed back as the view would hold it.
        // Calling `open` directly with the number's text would skip the step where digits can be
        // lost.
        QVERIFY(callAsView(&help, "open", {asViewHolds(help.pastForView().at(0).toMap().value(u"id"_s))}));
        QTRY_COMPARE(help.state().threadId, std::optional<std::int64_t>(id));
        QCOMPARE(g.till.service.count("GET", u"help/threads/%1"_s.arg(id)), 1);
        QCOMPARE(g.till.service.count("GET", u"help/threads/%1"_s.arg(id - 1)), 0);
    }

    // Reading is lenient: a missing or odd field falls back to a default and does not fail. An
    // empty object gives an assistant turn without text or model.
    void turnsAsTheServiceSendsThem() {
        const HelpTurn bare = HelpTurn::fromJson(Json::object());
        QCOMPARE(bare.role, u"assistant"_s);
        QVERIFY(!bare.mine());
        QCOMPARE(bare.body, QString());
        QVERIFY(!bare.model);
        // Numbers become text, so 12 reads as "12" and the title 3 as "3". A null title becomes
        // empty, a null menu stays unset, and the "x" among the chapters is skipped, leaving two
        // of three.
        const HelpTurn odd = HelpTurn::fromJson(jsonOf(
            R"({"role":"user","body":12,"chapters":[{"title":null,"menu":null},"x",{"title":3,"menu":"A › B"}],"model":"m"})"));
        QVERIFY(odd.mine());
        QCOMPARE(odd.body, u"12"_s);
        QCOMPARE(odd.chapters, (std::vector<HelpChapter>{{QString(), std::nullopt}, {u"3"_s, u"A › B"_s}}));
        const PastThread untitled = PastThread::fromJson(jsonOf(R"({"id":3})"));
        QCOMPARE(untitled.title, QString());
        QVERIFY(!untitled.at);
    }

    void whenLabels_data() {
        // The labels are judged against 23:00 on 16 December 2026. The same date gives the time
        // alone; another date puts day/month in front, so 3 March at 9:30 reads "3/3 · 9:30 AM".
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("label");
        QTest::newRow("today afternoon")
            << localAt(2026, 12, 16, 14, 5).toUTC().toString(Qt::ISODate) << u"2:05 PM"_s;
        QTest::newRow("today after midnight")
            << localAt(2026, 12, 16, 0, 10).toUTC().toString(Qt::ISODate) << u"12:10 AM"_s;
        QTest::newRow("today at noon")
            << localAt(2026, 12, 16, 12, 0).toUTC().toString(Qt::ISODate) << u"12:00 PM"_s;
        QTest::newRow("another day") << localAt(2026, 3, 3, 9, 30).toUTC().toString(Qt::ISODate)
                                     << u"3/3 · 9:30 AM"_s;
        // Day and month match but the year does not, so the date must appear. Comparing day and
        // month alone would take this for today.
        QTest::newRow("same day another year")
            << localAt(2025, 12, 16, 9, 30).toUTC().toString(Qt::ISODate) << u"16/12 · 9:30 AM"_s;
        QTest::newRow("no offset is local") << u"2026-12-16T21:45:00"_s << u"9:45 PM"_s;
        QTest::newRow("not a time") << u"yesterday"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void whenLabels() {
        QFETCH(QString, at);
        QFETCH(QString, label);
        // The present moment is passed in, so the labels do not depend on the day the test runs.
        QCOMPARE(HelpController::whenLabel(at, localAt(2026, 12, 16, 23, 0)), label);
    }

    // The chat with its chapters and notes, then the past list, then offline.
    void theScreen() {
        HelpGround g;
        // One question is answered with a whole thread of four turns, numbered from 0 on the
        // screen: turn 1 has a model and two chapters, turn 3 has neither and must show the
        // resting note.
        g.till.service.on("POST", u"help/ask"_s)
            .reply(200,
                   helpThread(41,
                              {question("Printer kaise lagaun?"),
                               answerTurn("Open Printers on the rail, then tap <b>Add printer</b> and give "
                                          "it the printer's address.",
                                          {{{"title", "Adding a printer"}, {"menu", "Rail › Printers › Add"}},
                                           {{"title", "Test page"}, {"menu", nullptr}}}),
                               question("And the kitchen one?"),
                               answerTurn("Give it the kitchen role in the same form.", {}, nullptr)}));
        QmlHarness h({1000, 760});
        QVERIFY(h.load(u"features/support/HelpScreen.qml"_s));
        QCOMPARE(helpText(h, u"screen-scaffold-title"_s), u"Help"_s);
        QVERIFY(shown(h.find(u"help-opening"_s)));
        QVERIFY(!shown(h.find(u"help-new-chat"_s)));
        QVERIFY(!shown(h.find(u"help-offline"_s)));

        // The key clicks go to the window, which passes them to the item with focus, so the field
        // has to have it first.
        h.find(u"help-question"_s)->forceActiveFocus();
        for (const QChar key : u"Printer kaise lagaun?"_s)
            QTest::keyClick(&h.view(), key.toLatin1());
        QVERIFY(h.click(u"help-ask"_s));
        // Turn 3 is the last of the answer, so once it is found the whole thread is on the screen
        // and the checks below need no waiting.
        QTRY_VERIFY(h.find(u"help-turn-3"_s));
        QCOMPARE(helpText(h, u"help-question"_s), QString());
        QVERIFY(shown(h.find(u"help-new-chat"_s)));
        QVERIFY(!shown(h.find(u"help-opening"_s)));
        QQuickItem *second = h.find(u"help-turn-1"_s);
        QCOMPARE(countNamed(second, u"help-chapter"_s), 2);
        // The note exists in the turns whether or not it is shown, so it is looked up inside one
        // turn and its visibility is checked, not its presence.
        QVERIFY(!itemIn(second, u"help-resting"_s)->isVisible());
        QVERIFY(itemIn(h.find(u"help-turn-3"_s), u"help-resting"_s)->isVisible());
        QVERIFY(!itemIn(h.find(u"help-turn-2"_s), u"help-resting"_s)->isVisible());
        QVERIFY(!h.screenshot(u"help-chat"_s).isEmpty());

        QVERIFY(h.click(u"help-past-questions"_s));
        QTRY_VERIFY(shown(h.find(u"help-past-0"_s)));
        QCOMPARE(helpText(h, u"screen-scaffold-title"_s), u"Past questions"_s);
        QVERIFY(!h.screenshot(u"help-past"_s).isEmpty());
        // The row in the list has id 41, the thread already open. Its answer now holds one turn,
        // so the screen can show that the thread was really read again.
        g.till.service.on("GET", u"help/threads/41"_s)
            .reply(200, helpThread(41, {question("Printer kaise lagaun?")}));
        QVERIFY(h.tap(h.find(u"help-past-0"_s)));
        QTRY_VERIFY(shown(h.find(u"help-chat"_s)));
        // The chat can be back before the thread has arrived, so this is polled separately. Turn 1
        // goes away when the single turn replaces the four.
        QTRY_VERIFY(!h.find(u"help-turn-1"_s));
        QCOMPARE(g.till.service.count("GET", u"help/threads/41"_s), 1);

        g.till.registry->read(linkProvider).saw(false);
        QTRY_VERIFY(shown(h.find(u"help-offline"_s)));
        QVERIFY(!h.find(u"help-question"_s)->isEnabled());
        QVERIFY(!shown(h.find(u"help-past-questions"_s)));
        // The result of the click is left unchecked, since offline the button need not take it.
        // What matters is the count below, still at the one question asked earlier.
        h.click(u"help-ask"_s);
        QCOMPARE(g.asks(), 1);
        QVERIFY(!h.screenshot(u"help-offline"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestHelpChat)
#include "tst_help_chat.moc"
