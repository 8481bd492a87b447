#include "features/sales/order_action_steps.h"

#include "domain/terminal_notifier.h"

Q_LOGGING_CATEGORY(lcOrderActions, "tavrilo.sales.order_actions")

namespace order_actions {

QString orderPath(std::int64_t orderId, QStringView tail) {
    QString path = QStringLiteral("orders/") + QString::number(orderId);
    if (!tail.isEmpty()) path += u'/' + tail.toString();
    return path;
}

QString failureSentence(const ApiFailure &failure, const QString &needsInternet) {
    return failure.kind == ApiFailureKind::offline ? needsInternet : failure.message;
}

bool wantsApprovalToken(const ApiFailure &failure) {
    return failure.fieldErrors.contains(QStringLiteral("approval_token"));
}

std::int64_t branchIdFor(Registry &registry) {
    const auto &terminal = registry.read(terminalProvider).terminal();
    return terminal ? terminal->branchId : 0;
}

QString unexpectedFailure(const char *action, const std::exception &error) {
    qCWarning(lcOrderActions) << action << "failed:" << error.what();
    return unexpectedSentence;
}

} // namespace order_actions
