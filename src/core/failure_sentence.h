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

class ApiFailure;

// A screen's sentence for a failure that brings none of its own, where the screen has no fallback
// of its own for the work at hand.
inline const QString unexpectedFailureSentence = QStringLiteral("Something went wrong.");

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

// Mixed into the failures of the till's own storage on this computer (the local database). When the
// disk itself failed the work (it is full, or the system refused a read or a write), the cashier is
// told so in the till's words for the work at hand; the engine's words go to the log.
class StorageFailure {
public:
    explicit StorageFailure(bool diskFailed) : m_diskFailed(diskFailed) {}
    bool diskFailed() const { return m_diskFailed; }

private:
    bool m_diskFailed;
};

// The work that failed, where the cashier's sentence depends on it: a full disk stops a start, and a
// sale it stops was not saved.
enum class FailedWork { other, start, sale };

struct FailureSentenceOptions {
    // What was being done, for the log line ("taking items back").
    const char *doing = nullptr;
    // The screen's own sentence for a service that could not be reached, in place of the client's.
    std::optional<QString> offline{};
    // For a write: the screen's sentence when the service may have taken it though no answer says so
    // (`outcomeUnknown`), in place of the client's and of `offline`.
    std::optional<QString> unknownOutcome{};
    FailedWork work = FailedWork::other;
};

// Whether a write that ended in `failure` may have been taken by the service all the same: no answer
// came, or the service failed without saying what it kept (a 5xx, an answer that is not the record).
// A refusal (a 4xx) is an outcome: nothing was taken.
bool outcomeUnknown(const std::exception_ptr &failure);

// The sentence for a failed disk under the till's storage, for that work.
QString diskFailedSentence(FailedWork work);

// The sentence for `failure`: an ApiFailure's message (or `options.unknownOutcome` when its outcome
// is unknown, else `options.offline` for kind offline), a
// CashierSentence's sentence, the disk's sentence for a StorageFailure of the disk, else `fallback`;
// a blank sentence, or no failure at all, is also the fallback. The failure's technical text is
// logged, never shown.
QString failureSentence(const std::exception_ptr &failure, const QString &fallback,
                        const FailureSentenceOptions &options = {});

// The same for a service failure already caught and kept past its catch (to ask a manager first,
// or to fall back to the till's own copy), by the same rules.
QString failureSentence(const ApiFailure &failure, const QString &fallback,
                        const FailureSentenceOptions &options = {});
