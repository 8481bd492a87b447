/*
 * Turns a caught failure into the text a cashier sees and logs the technical side. The exception
 * is rethrown and sorted by type: service failures pick between the screen's sentences and their
 * own message, the till's own failures bring their sentence, and a failed disk gets one chosen by
 * the work at hand. Whatever yields no text, or only blanks, ends in the caller's fallback.
 */
#include "core/failure_sentence.h"

#include "core/api_failure.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcFailures, "tavrilo.failures")

const char *doingOf(const FailureSentenceOptions &options) {
    return options.doing ? options.doing : "an action";
}

// A server failure without a status counts as unknown, as does any status from 500 up; a server
// failure with status 404 counts as a definite answer.
bool serviceOutcomeUnknown(const ApiFailure &service) {
    if (service.kind == ApiFailureKind::offline) return true;
    return service.kind == ApiFailureKind::server && (!service.status || *service.status >= 500);
}

// The service's refusals are the cashier's business, not a fault of the till's: logged as news.
QString serviceSentence(const ApiFailure &service, const FailureSentenceOptions &options) {
    qCInfo(lcFailures) << doingOf(options) << "failed:" << apiFailureKindName(service.kind)
                       << service.message;
    // This must be tested before the offline sentence, because an offline failure satisfies both:
    // with both options set, a write shows `unknownOutcome`. Callers that only read leave that
    // option empty and get `offline`.
    if (options.unknownOutcome && serviceOutcomeUnknown(service)) return *options.unknownOutcome;
    if (service.kind == ApiFailureKind::offline && options.offline) return *options.offline;
    return service.message;
}

QString orFallback(const QString &sentence, const QString &fallback) {
    const QString shown = sentence.trimmed();
    return shown.isEmpty() ? fallback : shown;
}
} // namespace

QString diskFailedSentence(FailedWork work) {
    switch (work) {
    case FailedWork::start:
        return QStringLiteral("This computer's disk is full, so Tavrilo could not start. Free some space, "
                              "then try again.");
    case FailedWork::sale:
        return QStringLiteral(
            "This computer's disk is full. The sale was not saved. Free some space, then try again.");
    case FailedWork::other:
        break;
    }
    return QStringLiteral("This computer's disk is full. Free some space, then try again.");
}

// Failures other than ApiFailure, and a null pointer, give false. The null test is needed because
// rethrowing a null exception_ptr is undefined behaviour.
bool outcomeUnknown(const std::exception_ptr &failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &service) {
        return serviceOutcomeUnknown(service);
    } catch (...) {
    }
    return false;
}

// The order of the handlers matters: a TillFailure is both a CashierSentence and a std::exception,
// and caught as the latter it would only be logged while the screen showed the fallback.
QString failureSentence(const std::exception_ptr &failure, const QString &fallback,
                        const FailureSentenceOptions &options) {
    if (!failure) return fallback;
    QString sentence;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &service) {
        sentence = serviceSentence(service, options);
    } catch (const CashierSentence &own) {
        // The sentence is also the type's what(): it is all there is to log.
        sentence = own.sentence();
        qCWarning(lcFailures) << doingOf(options) << "failed:" << sentence;
    } catch (const std::exception &error) {
        qCWarning(lcFailures) << doingOf(options) << "failed:" << error.what();
        // StorageFailure does not derive from std::exception, so it is found by a cast across the
        // object's bases. When the disk is not to blame, `sentence` stays empty and the fallback
        // is shown.
        if (const auto *storage = dynamic_cast<const StorageFailure *>(&error);
            storage && storage->diskFailed())
            sentence = diskFailedSentence(options.work);
    } catch (...) {
        qCWarning(lcFailures) << doingOf(options) << "failed with something that is not an exception";
    }
    return orFallback(sentence, fallback);
}

QString failureSentence(const ApiFailure &failure, const QString &fallback,
                        const FailureSentenceOptions &options) {
    return orFallback(serviceSentence(failure, options), fallback);
}
