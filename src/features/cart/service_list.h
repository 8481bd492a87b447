#pragma once

// A list the service answers, read when first asked for and kept for the life of its registry
// entry. While it loads, and after a failed read, readers see no entries; `reload` reads it again,
// and only the latest read started may change what readers see.

#include "core/latest_answer.h"
#include "domain/menu_bundle.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <utility>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcServiceList)

class ServiceListBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

template <class T> class ServiceList final : public ServiceListBase {
public:
    // `fetch` gives one read; it may throw. A read still running when the list goes is dropped, so
    // what `fetch` starts must keep what it uses alive (take values, not the lambda's captures).
    using Fetch = std::function<QCoro::Task<std::vector<T>>()>;

    // Starts the first read at once.
    explicit ServiceList(Fetch fetch) : m_fetch(std::move(fetch)) { reload(); }

    LoadStatus status() const { return m_status; }
    // The entries of the last read that succeeded, as long as no other read has started since.
    const std::vector<T> &items() const { return m_status == LoadStatus::value ? m_items : m_none; }

    void reload() {
        const LatestAnswer::Ticket ticket = m_loads.ask();
        m_status = LoadStatus::loading;
        m_items.clear();
        emit changed();
        auto loading = load(ticket);
    }
    // A read that failed does not hide the list until the registry is built again.
    void reloadIfFailed() {
        if (m_status == LoadStatus::failure) reload();
    }

private:
    QCoro::Task<> load(LatestAnswer::Ticket ticket) {
        QPointer<ServiceList> self(this);
        std::vector<T> read;
        bool failed = false;
        try {
            auto fetching = m_fetch();
            read = co_await fetching;
        } catch (const std::exception &error) {
            qCInfo(lcServiceList) << "a list of the service could not be read:" << error.what();
            failed = true;
        } catch (...) {
            failed = true;
        }
        if (!self || !m_loads.isLatest(ticket)) co_return;
        m_status = failed ? LoadStatus::failure : LoadStatus::value;
        m_items = std::move(read);
        emit changed();
    }

    Fetch m_fetch;
    LoadStatus m_status = LoadStatus::loading;
    std::vector<T> m_items;
    const std::vector<T> m_none;
    LatestAnswer m_loads;
};
