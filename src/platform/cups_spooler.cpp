/*
 * Lists printers, reads their state and queues raw jobs through libcups. Each call that talks to
 * CUPS opens a connection of its own with connectTo and closes it on return, so only the server
 * and port are kept in between. probe and write both begin with printerAttributes: probe passes
 * what it finds to statusOf, while write goes on to create, fill and finish one job per copy. The
 * cause of a failed request is read from cupsLastError, which has to happen before another request
 * replaces it.
 */
#include "platform/cups_spooler.h"

#include "platform/spooler_texts.h"

#include <QLoggingCategory>

#include <cups/cups.h>

#include <array>
#include <memory>

Q_LOGGING_CATEGORY(lcCups, "tavrilo.platform.cups")

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed connection never reaches httpClose.
struct HttpClose {
    void operator()(http_t *http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Message = std::unique_ptr<ipp_t, IppDelete>;

// Frees the array cupsGetDests2 allocates; count and pointer must belong together, as
// cupsFreeDests walks that many entries. Do not copy one: both copies would free the same array.
struct DestsFree {
    int count = 0;
    cups_dest_t *dests = nullptr;
    ~DestsFree() { cupsFreeDests(count, dests); }
};

// The given port counts only together with a named server; otherwise host and port both come from
// libcups' own settings.
Connection connectTo(const std::optional<QString> &server, int port) {
    const QByteArray host = server ? server->toUtf8() : QByteArray(cupsServer());
    const int at = server ? port : ippPort();
    // The 1 asks for a blocking connection and 30'000 is the longest wait for it in milliseconds,
    // so a silent server can hold the caller for 30 seconds. Failure gives null, which callers
    // must test.
    return Connection(
        httpConnect2(host.constData(), at, nullptr, AF_UNSPEC, cupsEncryption(), 1, 30'000, nullptr));
}

// The coding flag percent-encodes the name: "Front Desk" ends up as /printers/Front%20Desk. The
// host in the URI does not choose the server; the connection the request is sent over does.
QByteArray printerUri(const QString &name) {
    std::array<char, HTTP_MAX_URI> uri{};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), int(uri.size()), "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name.toUtf8().constData());
    return QByteArray(uri.data());
}

// The printer's state attributes; none when CUPS does not know the printer or cannot answer.
Message printerAttributes(http_t *http, const QString &name) {
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    // IPP wants the target URI straight after the charset and language, which ippNewRequest has
    // already added, so this stays the first attribute.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(name).constData());
    static const char *const wanted[] = {"printer-state", "printer-state-reasons",
                                         "printer-is-accepting-jobs"};
    // The 3 is the length of the list above and must change with it.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // cupsDoRequest frees the request whether or not it succeeds, so only the response needs an
    // owner.
    Message response(cupsDoRequest(http, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return nullptr;
    return response;
}

// "media-empty-error" matches the keyword "media-empty", but "media-emptyish" does not, as a
// hyphen must follow. Equality is tested first, so a reason that merely starts with the word is
// longer and has a character at that index.
bool reasonIs(const QString &reason, std::initializer_list<const char *> keywords) {
    for (const char *keyword : keywords) {
        const QLatin1StringView word(keyword);
        // "media-empty", "media-empty-error", "media-empty-warning", "media-empty-report".
        if (reason == word || (reason.startsWith(word) && reason.at(word.size()) == u'-')) return true;
    }
    return false;
}

// Withdraws a job that was made but not finished, so no half-made job stays in the queue.
void withdraw(http_t *http, const QByteArray &name, int job) {
    // The 0 cancels the job without purging it. The result is not looked at, since both callers go
    // on to throw their own failure.
    cupsCancelJob2(http, name.constData(), job, 0);
}

} // namespace

CupsSpooler::CupsSpooler(std::optional<QString> server, int port)
    : m_server(std::move(server)), m_port(port) {}

QStringList CupsSpooler::printers() const {
    QStringList names;
    const Connection http = connectTo(m_server, m_port);
    // An empty list therefore means either no printers or no connection.
    if (!http) return names;
    DestsFree dests;
    dests.count = cupsGetDests2(http.get(), &dests.dests);
    for (int i = 0; i < dests.count; ++i) {
        const cups_dest_t &dest = dests.dests[i];
        // Instances are saved option sets of a printer, not printers.
        if (dest.name && *dest.name && !dest.instance) names.append(QString::fromUtf8(dest.name));
    }
    return names;
}

std::optional<QString> CupsSpooler::defaultPrinter() const {
    const Connection http = connectTo(m_server, m_port);
    if (!http) return std::nullopt;
    DestsFree dests;
    dests.count = cupsGetDests2(http.get(), &dests.dests);
    for (int i = 0; i < dests.count; ++i)
        if (dests.dests[i].is_default && dests.dests[i].name && !dests.dests[i].instance)
            return QString::fromUtf8(dests.dests[i].name);
    return std::nullopt;
}

// The first match wins: a stopped printer with "media-empty-error" is paperOut, not paused. An
// idle printer with no reasons ends as unknown; ready is never returned.
PrinterStatus CupsSpooler::statusOf(int printerState, const QStringList &reasons, bool acceptingJobs) {
    const auto any = [&](std::initializer_list<const char *> keywords) {
        for (const auto &reason : reasons)
            if (reasonIs(reason, keywords)) return true;
        return false;
    };
    if (any({"media-empty", "media-jam", "media-needed"})) return PrinterStatus::paperOut;
    if (any({"door-open", "cover-open", "interlock-open"})) return PrinterStatus::coverOpen;
    // Not taking jobs stands where the spooler's "work off line" stood.
    if (any({"offline-report", "shutdown", "timed-out"}) || !acceptingJobs) return PrinterStatus::unreachable;
    // Reached only while jobs are accepted; a stopped queue that also refuses them has already
    // been answered as unreachable.
    if (printerState == IPP_PSTATE_STOPPED || any({"paused", "moving-to-paused", "deactivated"}))
        return PrinterStatus::paused;
    // Catches errors no group above names, such as "toner-empty-error". The same reason ending in
    // "-warning" falls through to unknown.
    for (const auto &reason : reasons)
        if (reason.endsWith(u"-error")) return PrinterStatus::unreachable;
    return PrinterStatus::unknown;
}

PrinterStatus CupsSpooler::probe(const QString &name) const {
    const Connection http = connectTo(m_server, m_port);
    if (!http) return PrinterStatus::unreachable;
    const Message attributes = printerAttributes(http.get(), name);
    // Not found means CUPS answered and has no such queue; any other failed request says nothing
    // about the printer.
    if (!attributes)
        return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? PrinterStatus::unavailable
                                                             : PrinterStatus::unknown;

    ipp_attribute_t *state = ippFindAttribute(attributes.get(), "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t *accepting =
        ippFindAttribute(attributes.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    QStringList reasons;
    if (ipp_attribute_t *listed =
            ippFindAttribute(attributes.get(), "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(listed); ++i)
            reasons.append(QString::fromUtf8(ippGetString(listed, i, nullptr)));
    // Missing attributes take harmless defaults: idle, accepting and no reasons, which statusOf
    // turns into unknown.
    return statusOf(state ? ippGetInteger(state, 0) : IPP_PSTATE_IDLE, reasons,
                    accepting ? ippGetBoolean(accepting, 0) != 0 : true);
}

// Each copy is a job of its own. If copy 2 of 3 fails, copy 1 is already queued and copy 3 is not
// tried. With copies below 1 the printer is still checked, but nothing is sent.
void CupsSpooler::write(const QString &name, const QByteArray &bytes, int copies) const {
    const Connection http = connectTo(m_server, m_port);
    if (!http) throw PrintFailure(PrinterStatus::unreachable, spooler_texts::jobWouldNotStart());
    // Only whether an answer came matters here; the state is not examined, so a paused printer
    // still gets its job queued.
    if (!printerAttributes(http.get(), name)) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            throw PrintFailure(PrinterStatus::unavailable, spooler_texts::noSuchPrinter(name));
        throw PrintFailure(PrinterStatus::unreachable, spooler_texts::jobWouldNotStart());
    }

    const QByteArray queue = name.toUtf8();
    for (int i = 1; i <= copies; ++i) {
        const QByteArray title = jobTitle(i, copies).toUtf8();
        const int job = cupsCreateJob(http.get(), queue.constData(), title.constData(), 0, nullptr);
        // Job 0 means none was created, so there is nothing to withdraw.
        if (job == 0) {
            qCWarning(lcCups) << "CUPS would not create a job:" << cupsLastErrorString();
            throw PrintFailure(PrinterStatus::unreachable, spooler_texts::jobWouldNotStart());
        }
        // The final 1 marks this as the job's last document, so CUPS need not wait for more.
        if (cupsStartDocument(http.get(), queue.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            withdraw(http.get(), queue, job);
            throw PrintFailure(PrinterStatus::unreachable, spooler_texts::pageWouldNotStart());
        }
        // Empty bytes count as written, and the document is still finished below.
        const bool written = bytes.isEmpty() ||
                             cupsWriteRequestData(http.get(), bytes.constData(), std::size_t(bytes.size())) ==
                                 HTTP_STATUS_CONTINUE;
        // Finishing reads CUPS's answer; it is needed after a failed write too, to free the connection.
        const bool taken = cupsFinishDocument(http.get(), queue.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
        if (!written || !taken) {
            // Logged before withdrawing, because the cancel request replaces libcups' last error.
            qCWarning(lcCups) << "CUPS did not take the whole job:" << cupsLastErrorString();
            withdraw(http.get(), queue, job);
            throw PrintFailure(PrinterStatus::unreachable, PrintFailure::cutShortMessage());
        }
    }
}
