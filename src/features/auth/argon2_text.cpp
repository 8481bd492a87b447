/*
 * Writes Argon2id hash texts and prepares stored ones for checking. A checker first calls
 * argon2SaltToCheck, which rejects a text that cannot match before the costly derivation, then
 * recomputes with the returned salt through argon2HashText and compares the two with
 * constantTimeEquals.
 */
#include "features/auth/argon2_text.h"

#include <QList>

#include <argon2.h>

#include <atomic>

namespace {
// Atomic because derivations may run on several worker threads at once.
std::atomic<int> derivations{0};

// The default parameters give $argon2id$v=19$m=19456,t=2,p=1$.
QString prefix(const Argon2Params &params) {
    return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=%3$")
        .arg(params.memoryKiB)
        .arg(params.iterations)
        .arg(params.parallelism);
}

QString base64(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toBase64()); }
} // namespace

QString argon2HashText(QByteArrayView secret, QByteArrayView salt, const Argon2Params &params) {
    ++derivations;
    QByteArray derived(argon2HashLength, '\0');
    const int result = argon2id_hash_raw(params.iterations, params.memoryKiB, params.parallelism,
                                         secret.data(), size_t(secret.size()), salt.data(),
                                         size_t(salt.size()), derived.data(), size_t(derived.size()));
    if (result != ARGON2_OK)
        throw Argon2Error(std::string("Argon2id failed: ") + argon2_error_message(result));
    return prefix(params) + base64(salt) + u'$' + base64(derived);
}

std::optional<QByteArray> argon2SaltToCheck(QStringView stored, const Argon2Params &params) {
    const QList<QStringView> pieces = stored.split(u'$');
    // The leading dollar sign makes the first piece empty, so a full text splits into six, with
    // the salt at 4 and the hash at 5.
    if (pieces.size() != 6 || pieces[1] != u"argon2id") return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(pieces[4].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the salt again catches forms the decoder accepts but base64 above would not write,
    // such as missing padding.
    if (!decoded || pieces[4].toString() != base64(decoded.decoded)) return std::nullopt;
    // What the recomputed text will be, but for its hash.
    const QString expected = prefix(params) + pieces[4].toString() + u'$';
    // 32 bytes take 44 characters in padded base64.
    const qsizetype hashPiece = base64(QByteArray(argon2HashLength, '\0')).size();
    if (!stored.startsWith(expected) || stored.size() != expected.size() + hashPiece) return std::nullopt;
    return decoded.decoded;
}

bool constantTimeEquals(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    // Differing bits are gathered with OR, so a later match cannot clear an earlier difference.
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char16_t(a[i].unicode() ^ b[i].unicode());
    return difference == 0;
}

int argon2Derivations() { return derivations.load(); }
