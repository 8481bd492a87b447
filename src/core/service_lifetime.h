#pragma once

// Lets a service's coroutine find out, after each wait, whether the service still exists. A
// service of a registry generation is destroyed with it while its work may still be waiting on the
// network, the secure store, the database or a worker thread; such work must not touch the gone
// object. The coroutine keeps a `ServiceLifetime::Token` and calls `check()` after every wait.

#include <memory>
#include <stdexcept>
#include <string>

// Thrown out of a coroutine whose service was destroyed while it waited; its caller is gone too.
class ServiceGone : public std::logic_error {
public:
    explicit ServiceGone(const char *service) : std::logic_error(std::string(service) + " is gone") {}
};

class ServiceLifetime {
public:
    class Token {
    public:
        void check() const {
            if (!*m_alive) throw ServiceGone(m_service);
        }
        // For work that must still finish (hand a failure on) when the service has gone.
        bool isAlive() const { return *m_alive; }

    private:
        friend class ServiceLifetime;
        Token(std::shared_ptr<const bool> alive, const char *service)
            : m_alive(std::move(alive)), m_service(service) {}
        std::shared_ptr<const bool> m_alive;
        const char *m_service;
    };

    explicit ServiceLifetime(const char *service) : m_service(service) {}
    ~ServiceLifetime() { *m_alive = false; }
    ServiceLifetime(const ServiceLifetime &) = delete;
    ServiceLifetime &operator=(const ServiceLifetime &) = delete;

    Token token() const { return Token(m_alive, m_service); }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    const char *m_service;
};
