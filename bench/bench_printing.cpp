// What printing costs the till: laying out a 40-line text receipt as ESC/POS bytes (goal: under
// 50 µs), and handing 64 KiB to a network printer on loopback, where the socket, not the till,
// should set the pace.

#include "support/fake_printer.h"
#include "features/printing/esc_pos.h"
#include "features/printing/network_transport.h"
#include "support/await_task.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void textReceipt40Lines(benchmark::State &state) {
    const QString names[] = {QStringLiteral("Chicken tikka masala"), QStringLiteral("Garlic naan"),
                             QStringLiteral("Mango lassi \u2014 large"),
                             QStringLiteral("Vegetable biryani with raita")};
    for (auto _ : state) {
        EscPos out(48);
        out.init().align(u"center").bold().big().line(u"TAVRILO GRILL").big(false).bold(false);
        out.line(u"12 Mall Road, Lahore").line(u"Order #A-1042").align(u"left").rule();
        for (int i = 0; i < 40; ++i)
            out.row(QString::number(i % 3 + 1), names[i % 4], QStringLiteral("1,250.00"));
        out.rule()
            .total(u"Subtotal", u"50,000.00")
            .total(u"Tax 16%", u"8,000.00")
            .total(u"TOTAL", u"58,000.00");
        out.pair(u"Cash", u"60,000.00").pair(u"Change", u"2,000.00").feed(1).cut();
        benchmark::DoNotOptimize(out.bytes());
    }
}
BENCHMARK(textReceipt40Lines);

void send64KiBOnLoopback(benchmark::State &state) {
    fake_printer::FakePrinter printer;
    if (!printer.listen()) {
        state.SkipWithError("no loopback port");
        return;
    }
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), printer.port());
    const QByteArray bytes(64 * 1024, '\x1b');
    for (auto _ : state) {
        awaitTask(transport.send(bytes, 1));
        printer.clear();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(send64KiBOnLoopback)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
