#include "core/reply_body.h"

#include <algorithm>
#include <utility>

namespace {
// Room made for a body at its announced length, at most this much: a header is not trusted with
// more.
constexpr qint64 mostReservedBytes = 256 * 1024 * 1024;
// The most the reply holds for us to take. Unbounded, a screen's thread that fell behind found tens
// of megabytes waiting at once, and took them in one copy that missed several frames; bounded, the
// network thread waits for us to take a piece before it reads on.
constexpr qint64 pieceBytes = 1024 * 1024;
// Room at least this large is kept from one body to the next. glibc maps every block past 32 MB
// afresh and unmaps it when it is freed, where smaller ones come back from its heap with their
// pages in place; a large menu's answer is past it.
constexpr qsizetype keptRoomBytes = 32 * 1024 * 1024;

// The room of the last large body taken on this thread. Mapped afresh for every answer, each of
// its pages faulted in on the screen's thread as a piece was copied into it, and on a virtual
// machine that cost several times the copy itself and grew faster than the body. It is reused
// only once this is its last holder, so no reader of an earlier body ever sees it change.
QByteArray &spareRoom() {
    static thread_local QByteArray room;
    return room;
}
} // namespace

ReplyBody::ReplyBody(QNetworkReply *reply) : m_reply(reply) {
    reply->setReadBufferSize(pieceBytes);
    m_arriving = QObject::connect(reply, &QIODevice::readyRead, reply, [this] { takeAvailable(); });
}

// The reply outlives this body (it goes by deleteLater): nothing it still says may reach us.
ReplyBody::~ReplyBody() { QObject::disconnect(m_arriving); }

QByteArray ReplyBody::take() {
    takeAvailable();
    if (m_body.capacity() >= keptRoomBytes) spareRoom() = m_body;
    return std::exchange(m_body, QByteArray());
}

void ReplyBody::takeAvailable() {
    if (!m_reply) return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0) return;
    // Read straight behind what is already taken: one copy of each piece, and the body grows by
    // reallocation in place rather than by copies of itself.
    const qsizetype had = m_body.size();
    // Room for the whole body at once: growing it step by step copies it again at each step on
    // the screen's thread whenever the heap cannot grow it in place.
    if (had == 0) {
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        const qsizetype wanted = qsizetype(std::min(announced, mostReservedBytes));
        QByteArray &spare = spareRoom();
        if (wanted >= keptRoomBytes && spare.isDetached() && spare.capacity() >= wanted) {
            m_body = std::exchange(spare, QByteArray());
            m_body.resize(0);
        }
        if (announced > available) m_body.reserve(wanted);
    }
    m_body.resize(had + available);
    const qint64 read = m_reply->read(m_body.data() + had, available);
    m_body.resize(had + std::max<qint64>(read, 0));
}
