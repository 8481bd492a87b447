#pragma once

// Which answers of one kind of request may still change what the till holds. Each request takes a
// ticket as it goes out; when its answer comes back, the ticket says whether it still counts.
//
// Two rules, for two kinds of request:
// - `isLatest`: only the answer of the request asked last counts. A screen's read, a quote: an
//   earlier answer that comes late would put back what a later request has replaced.
// - `isNewerThanTaken`: an answer counts unless the answer of a later request has been taken
//   already (`take`). For polls that may overlap: while answers come slower than polls go out,
//   each still shows, and none ever replaces a newer one.
// `isTaken` tells whether a ticket's answer is the one taken last, for work that follows an answer
// shown (a second pass over the same answer) and must stop once another has replaced it.
// `invalidate` ends every ticket out under either rule (a reset, a sign-out, a close). A ticket
// from `current` stands for no request of its own: it stays the latest until the next request or
// invalidation, for work that must give way to whatever happens after it began.

#include <cstdint>

class LatestAnswer {
public:
    class Ticket {
        friend class LatestAnswer;
        explicit Ticket(std::uint64_t number) : m_number(number) {}
        std::uint64_t m_number;
    };

    // A new request: every ticket out before it stops being the latest.
    Ticket ask() { return Ticket(++m_asked); }
    // The ticket as things stand, without a request of its own.
    Ticket current() const { return Ticket(m_asked); }
    // No ticket out counts any more, under either rule.
    void invalidate() {
        m_taken = ++m_asked;
        m_takenAnswered = false;
    }

    bool isLatest(Ticket ticket) const { return ticket.m_number == m_asked; }
    // Equal is not newer: that answer has been taken, or its ticket invalidated.
    bool isNewerThanTaken(Ticket ticket) const { return ticket.m_number > m_taken; }
    // The answer of `ticket` is shown; answers of requests asked before it no longer count.
    void take(Ticket ticket) {
        if (ticket.m_number < m_taken) return;
        m_taken = ticket.m_number;
        m_takenAnswered = true;
    }
    // The answer of `ticket` is the one taken last: neither a later answer nor an invalidation has
    // come after it. False before any answer is taken.
    bool isTaken(Ticket ticket) const { return m_takenAnswered && ticket.m_number == m_taken; }

private:
    std::uint64_t m_asked = 0;
    std::uint64_t m_taken = 0;
    // Whether `m_taken` is an answer taken, not an invalidation.
    bool m_takenAnswered = false;
};
