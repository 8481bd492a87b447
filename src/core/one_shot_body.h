#pragma once

// The body of a write, readable once. Qt's HTTP layer sends a request again on its own when a
// kept-alive connection closes before the answer; for a write that would give the service a
// second order, hold or round it may already have taken. It rewinds the body to do so, and this
// body refuses to rewind, so the resend ends as an error the caller sees (ContentReSendError)
// instead of a second copy on the wire. Whether to send again is then the till's own choice.

#include <QByteArray>
#include <QIODevice>

class OneShotBody final : public QIODevice {
    Q_OBJECT

public:
    // Open for reading at once.
    explicit OneShotBody(QByteArray bytes, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    // Never goes back: the bytes went out once.
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};
