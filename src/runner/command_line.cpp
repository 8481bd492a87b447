#include "runner/command_line.h"

#include <QStringDecoder>

#include <cstring>

namespace {
bool wellFormed(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isLowSurrogate()) return false;
        if (unit.isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate()) return false;
            ++i;
        }
    }
    return true;
}
} // namespace

QByteArray ToUtf8(QStringView text) {
    qsizetype length = std::min(text.size(), longestArgumentUnits);
    // A cut between the two halves of a pair would leave a lone surrogate and so lose the whole
    // argument; the cut goes before the pair instead.
    if (length < text.size() && text[length - 1].isHighSurrogate() && text[length].isLowSurrogate()) --length;
    text = text.first(length);
    if (!wellFormed(text)) return {};
    return text.toUtf8();
}

QList<QByteArray> CommandLineArguments(int argc, const char *const *argv) {
    QList<QByteArray> arguments;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(argv[i], qsizetype(std::strlen(argv[i]))));
        arguments.append(decoder.hasError() ? QByteArray() : ToUtf8(text));
    }
    return arguments;
}
