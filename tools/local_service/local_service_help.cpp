// The till's help chat and its announcements. Questions are answered from a small demo manual:
// the chapters whose words the question holds, each with the menu path that leads to it. The
// conversations are kept while the program runs, each for the till that started it.

#include "local_service/local_service.h"

#include "local_service/service_text.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace local_service {

namespace {

// Answers a till's questions from a fixed table and keeps each question and reply as turns of a
// thread. askHelp checks the body, finds or opens a thread in m_helpThreads, then appends the
// user's turn and the reply answerTo builds from kManual. listHelpThreads and showHelpThread read
// the same container, filtered by the asking till's id. A chapter's words must be written in lower
// case, since only the question is lowered, and a spare word slot holds nullptr. The announcements
// stand apart from the threads: one constant list, the same for each caller.
struct ManualChapter {
    std::array<const char *, 4> words;
    const char *title;
    const char *menu;
    const char *answer;
};

// The demo manual; words are matched in lower case anywhere in the question.
const ManualChapter kManual[] = {
    {{"printer", "print", "printar", nullptr},
     "Adding a printer",
     "Rail › Printers › Add printer",
     "Open Printers on the rail and tap Add printer. Give it the printer's address and its role, then "
     "print a test page from its row."},
    {{"drawer", "float", "cash", "galla"},
     "Closing the drawer",
     "Rail › Drawer (F7)",
     "Tap the drawer on the rail, or press F7. Count the cash, type the total and close; the slip "
     "prints on the receipt printer. Past drawers are under Drawers."},
    {{"return", "refund", "wapas", nullptr},
     "Taking items back",
     "Rail › Sales › the sale › Take items back",
     "Open Sales on the rail, tap the sale and choose Take items back. Pick the lines that came back; "
     "a manager's PIN may be asked."},
    {{"sync", "held", "offline", "internet"},
     "Sales kept on the till",
     "Rail › Held",
     "Sales taken without a connection wait under Held and go up by themselves when the network is "
     "back. Tap Sync now to send them at once."},
};

const char *const kNotFound =
    "I could not find that in the manual. Try other words, or send a report from the Support screen.";

// The model is null for a user's turn and for the reply that found nothing; only a reply built
// from chapters names one.
Json turn(const char *role, const QString &body, Json chapters, Json model) {
    return Json{
        {"role", role}, {"body", text(body)}, {"chapters", std::move(chapters)}, {"model", std::move(model)}};
}

// Chapters are tried in table order and each match adds its answer, so "Refund the cash" gives the
// drawer chapter by "cash", then the returns chapter by "refund", their answers parted by a blank
// line.
Json answerTo(const QString &question) {
    const QString lower = question.toLower();
    Json chapters = Json::array();
    QStringList said;
    for (const ManualChapter &chapter : kManual) {
        // The null test skips spare slots. The match is on substrings, so "printers" is found by
        // "print"; words are read as Latin-1, while titles, menus and answers are UTF-8.
        const bool named = std::ranges::any_of(
            chapter.words, [&](const char *word) { return word && lower.contains(QLatin1String(word)); });
        if (!named) continue;
        chapters.push_back(Json{{"title", chapter.title}, {"menu", chapter.menu}});
        said << QString::fromUtf8(chapter.answer);
    }
    if (said.isEmpty()) return turn("assistant", QString::fromUtf8(kNotFound), Json::array(), nullptr);
    return turn("assistant", said.join(u"\n\n"_qs), std::move(chapters), "tavrilo-demo-manual");
}

Json threadJson(const HelpThread &thread) {
    return Json{{"data", {{"id", thread.id}, {"messages", thread.messages}}}};
}

// The announcements of the demo shop, in the order the service lists them.
const Json &demoAnnouncements() {
    // Built on the first call and shared by reference afterwards, so it must stay const.
    static const Json list = Json::array(
        {Json{{"id", 1},
              {"title", "Stock count tonight"},
              {"message", "Close the drawer by 11 pm so the count can start on time."},
              {"tone", "info"}},
         Json{{"id", 2},
              {"title", nullptr},
              {"message",
               "The card machine at the counter is being replaced this week: take cash if it drops."},
              {"tone", "warning"}}});
    return list;
}

} // namespace

LocalService::Answer LocalService::askHelp(Context &context) {
    const Json &body = context.call.body;
    Refusal refusal;
    const std::optional<QString> question = textIn(body, "question");
    // A missing question and one of blanks alone get the same refusal. The limit counts QString's
    // UTF-16 units before trimming: 500 pass, 501 do not, and surrounding blanks count.
    if (!question || question->trimmed().isEmpty())
        refusal.add("question", "Type a question.");
    else if (question->size() > 500)
        refusal.add("question", "A question is at most 500 characters.");
    const auto threadId = body.find("thread_id");
    // A null thread_id is refused as well; to start a new conversation the field must be left out.
    if (threadId != body.end() && !threadId->is_number_integer())
        refusal.add("thread_id", "The conversation is named by its number.");
    if (refusal.any()) return {422, refusal.body()};

    const std::int64_t terminalId = context.terminal->id;
    HelpThread *thread = nullptr;
    if (threadId != body.end()) {
        const std::int64_t id = threadId->get<std::int64_t>();
        // The till is part of the search, so another till's conversation gives the same 404 as one
        // that does not exist.
        const auto found = std::ranges::find_if(
            m_helpThreads, [&](const HelpThread &t) { return t.id == id && t.terminalId == terminalId; });
        if (found == m_helpThreads.end()) return {404, {{"message", "That conversation was not found."}}};
        thread = &*found;
    } else {
        HelpThread fresh;
        // Numbers follow the container's size, so threads may only be appended: with one of three
        // removed, the next would be number 3 again.
        fresh.id = std::int64_t(m_helpThreads.size()) + 1;
        fresh.terminalId = terminalId;
        m_helpThreads.push_back(std::move(fresh));
        // The pointer is taken after the push, from the stored element, because fresh has been
        // moved from.
        thread = &m_helpThreads.back();
    }
    const QString asked = question->trimmed();
    thread->messages.push_back(turn("user", asked, Json::array(), nullptr));
    thread->messages.push_back(answerTo(asked));
    thread->updatedAt = now();
    return {200, threadJson(*thread)};
}

LocalService::Answer LocalService::listHelpThreads(Context &context) {
    std::vector<const HelpThread *> mine;
    for (const HelpThread &thread : m_helpThreads)
        if (thread.terminalId == context.terminal->id) mine.push_back(&thread);
    // Latest activity comes first; threads with the same time keep the order they were started in.
    std::ranges::stable_sort(
        mine, [](const HelpThread *a, const HelpThread *b) { return a->updatedAt > b->updatedAt; });
    Json data = Json::array();
    for (const HelpThread *thread : mine) {
        // A conversation is titled by its first question.
        const Json &first = thread->messages.empty() ? Json() : thread->messages.front();
        QString title = QString::fromStdString(first.value("body", std::string()));
        // The cut title is 80 characters with its ellipsis: 81 become 79 and the "…", while
        // exactly 80 stay whole.
        if (title.size() > 80) title = title.left(79) + u'…';
        data.push_back(Json{
            {"id", thread->id}, {"title", text(title)}, {"updated_at", text(isoText(thread->updatedAt))}});
    }
    return {200, {{"data", std::move(data)}}};
}

LocalService::Answer LocalService::showHelpThread(Context &context) {
    for (const HelpThread &thread : m_helpThreads)
        if (thread.id == context.pathId && thread.terminalId == context.terminal->id)
            return {200, threadJson(thread)};
    return {404, {{"message", "That conversation was not found."}}};
}

LocalService::Answer LocalService::announcements(Context &) { return {200, {{"data", demoAnnouncements()}}}; }

} // namespace local_service
