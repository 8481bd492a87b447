#pragma once

// The till's one-line Argon2id hash text of a password or PIN:
//
//     $argon2id$v=19$m=<memory KiB>,t=<passes>,p=<lanes>$<salt>$<32 derived bytes>
//
// with salt and hash in padded standard base64 (libargon2's own encoded form leaves the padding
// out, so it is not used). A check recomputes the text with the current parameters and compares
// the whole text, so a text written with other parameters, another algorithm or another base64
// form never matches.
//
// Deriving is CPU and memory heavy: these functions block and belong on a worker thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <stdexcept>

struct Argon2Params {
    std::uint32_t memoryKiB = 19456;
    std::uint32_t iterations = 2;
    std::uint32_t parallelism = 1;
    bool operator==(const Argon2Params &) const = default;
};

inline constexpr int argon2SaltLength = 16;
inline constexpr int argon2HashLength = 32;

// The derivation failed (too little memory, a salt libargon2 refuses, ...).
class Argon2Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Derives and writes the hash text of `secret` (the UTF-8 bytes as typed). Throws Argon2Error.
QString argon2HashText(QByteArrayView secret, QByteArrayView salt, const Argon2Params &params);

// The salt of a stored text whose every piece but the hash is what a recomputation with `params`
// writes; none when the text cannot match whatever is typed (wrong number of pieces, another
// algorithm or version, other parameters, a salt that is not padded standard base64, a hash piece
// of the wrong length). Costs no derivation.
std::optional<QByteArray> argon2SaltToCheck(QStringView stored, const Argon2Params &params);

// Equal texts; visits every position of equal-length texts whatever it finds.
bool constantTimeEquals(QStringView a, QStringView b);

// Derivations run in this process so far; lets tests see that a refusal cost none.
int argon2Derivations();
