#pragma once

// The one way from a failure to the sentence a cashier reads. A service failure and the till's own
// typed failures carry a sentence written for the cashier; anything else (a registry taken down,
// the engine's words, a bug) has only a technical text, which goes to the log while the screen
// shows its own fallback sentence.
//
//     } catch (...) {
//         error = failureSentence(std::current_exception(), unexpectedSentence,
//                                 {.doing = "taking items back", .offline = needsInternetSentence});
//     }

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// Mixed into the till's own exception types whose text is written for the cashier (data that cannot
// be opened, a folder that takes no writes, no drawer open). The type stays a std::exception with
// that text as what(); this base marks the text as one a screen may show.
class CashierSentence {
public:
    explicit CashierSentence(QString sentence) : m_sentence(std::move(sentence)) {}
    const QString &sentence() const { return m_sentence; }

private:
    QString m_sentence;
};

// A failure of the till's own whose text is the cashier's sentence, for types that need no other base.
class TillFailure : public std::runtime_error, public CashierSentence {
public:
    explicit TillFailure(const QString &sentence)
        : std::runtime_error(sentence.toStdString()), CashierSentence(sentence) {}
};

struct FailureSentenceOptions {
    // What was being done, for the log line ("taking items back").
    const char *doing = nullptr;
    // The screen's own sentence for a service that could not be reached, in place of the client's.
    std::optional<QString> offline{};
};

// The sentence for `failure`: an ApiFailure's message (or `options.offline` for kind offline), a
// CashierSentence's sentence, else `fallback`; a blank sentence, or no failure at all, is also the
// fallback. The failure's technical text is logged, never shown.
QString failureSentence(const std::exception_ptr &failure, const QString &fallback,
                        const FailureSentenceOptions &options = {});
