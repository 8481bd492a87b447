#include "platform/platform_links.h"

#include "platform/url_launcher.h"

#include <QUrl>

namespace {
// A packaged installation would be recognised here; this platform has no package identity.
bool askPlatformForPackage() { return false; }

bool isCleanText(const QString &text) {
    for (const QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}
} // namespace

bool installedFromStore() {
    static const bool answer = askPlatformForPackage();
    return answer;
}

QCoro::Task<bool> openInBrowser(QString url) {
    // White space or control characters could split or smuggle arguments into the opener, and a
    // user name or password in a link is a classic disguise for where it really goes.
    if (url.isEmpty() || !isCleanText(url)) co_return false;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) co_return false;
    if (parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty()) co_return false;
    if (!parsed.userInfo().isEmpty()) co_return false;
    try {
        co_return urlLauncher().launch(parsed.toString(QUrl::FullyEncoded));
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> openStoreUpdates() { co_return false; }
