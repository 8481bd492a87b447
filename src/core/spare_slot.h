#pragma once

// One object kept from one use to the next, whichever thread uses it: for objects whose making is
// the costly part of their use. A parser's buffers for a large answer are hundreds of megabytes;
// made afresh for every read, each of their pages faults in again, and on a virtual machine that
// costs several times the parse itself. A use that finds the spare lent out makes its own, so two
// uses at once never share one; the first to come back is kept for the next.

#include <memory>
#include <mutex>
#include <utility>

template <class T> class SpareSlot {
public:
    // The spare, for as long as this lives; a new one when another use holds it.
    class Lent {
    public:
        explicit Lent(SpareSlot &slot) : m_slot(slot), m_object(slot.take()) {}
        ~Lent() { m_slot.giveBack(std::move(m_object)); }
        Lent(const Lent &) = delete;
        Lent &operator=(const Lent &) = delete;

        T &operator*() const { return *m_object; }
        T *operator->() const { return m_object.get(); }

    private:
        SpareSlot &m_slot;
        std::unique_ptr<T> m_object;
    };

private:
    std::unique_ptr<T> take() {
        {
            const std::lock_guard lock(m_mutex);
            if (m_spare) return std::move(m_spare);
        }
        return std::make_unique<T>();
    }

    void giveBack(std::unique_ptr<T> used) {
        std::unique_ptr<T> extra;
        {
            const std::lock_guard lock(m_mutex);
            if (m_spare)
                extra = std::move(used);
            else
                m_spare = std::move(used);
        }
        // A second one is let go of outside the lock: its buffers take a while to free.
    }

    std::mutex m_mutex;
    std::unique_ptr<T> m_spare;
};
