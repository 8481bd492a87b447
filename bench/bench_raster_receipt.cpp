// What a receipt printed as a picture costs the till: laying out, drawing and packing a 40-line
// receipt on the 576-dot page of an 80 mm printer, in the shipped fonts (goal: under 20 ms). Then
// the packing alone, to show how much of it is the conversion to dots.

#include "features/printing/receipt_image.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using Json = nlohmann::ordered_json;

namespace {

ReceiptDocument fortyLines() {
    const char *names[] = {"Chicken tikka masala", "Garlic naan", "Mango lassi \u2014 large",
                           "Vegetable biryani with raita",
                           "\u0686\u0627\u0626\u06d2 \u06a9\u06cc \u067e\u06cc\u0627\u0644\u06cc"};
    ReceiptDocument receipt;
    receipt.company = {{"name", "Tavrilo Grill"}};
    receipt.branch = {
        {"name", "Mall Road"}, {"address", "12 Mall Road, Lahore"}, {"phone", "042-111-222-333"}};
    receipt.settings = {{"render", "image"},       {"show_company_name", true}, {"show_branch_name", true},
                        {"show_address", true},    {"show_phone", true},        {"show_customer", true},
                        {"show_order_type", true}, {"show_cashier", true},      {"show_tax_breakdown", true},
                        {"footer", "Thank you!"}};
    Json items = Json::array();
    for (int i = 0; i < 40; ++i)
        items.push_back({{"name", names[i % 5]},
                         {"quantity", i % 3 + 1},
                         {"unit_price", 1250},
                         {"line_subtotal", 1250 * (i % 3 + 1)}});
    receipt.order = {{"order_no", "A-1042"},
                     {"type_label", "Dine In"},
                     {"table_number", 4},
                     {"cashier", "Cara"},
                     {"items", items},
                     {"items_total", 100000},
                     {"tax_breakdown", Json::array({{{"name", "GST"}, {"rate", 16}, {"amount", 16000}}})},
                     {"total", 116000},
                     {"change_amount", 4000}};
    return receipt;
}

const ReceiptRenderer::ViewData view{.date = QStringLiteral("2024-03-05"),
                                     .time = QStringLiteral("02:07 PM"),
                                     .units = QStringLiteral("79"),
                                     .received = 120000,
                                     .paymentLabel = QStringLiteral("Cash")};

void rasterReceipt40Lines(benchmark::State &state) {
    const ReceiptDocument receipt = fortyLines();
    const ReceiptImage image;
    int height = 0;
    for (auto _ : state) {
        const auto page = image.render(receipt, view, QStringLiteral("80mm"));
        if (!page) {
            state.SkipWithError("no page");
            return;
        }
        height = page->height;
        benchmark::DoNotOptimize(page->bytes.data());
    }
    state.counters["rows"] = height;
}
BENCHMARK(rasterReceipt40Lines)->Unit(benchmark::kMillisecond);

// One pass of the layout without a canvas: what measuring the page costs, half of the text work.
void measureReceipt40Lines(benchmark::State &state) {
    const ReceiptDocument receipt = fortyLines();
    const ReceiptImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(image.lay(nullptr, receipt, view, 576, std::nullopt));
}
BENCHMARK(measureReceipt40Lines)->Unit(benchmark::kMillisecond);

void packAPage(benchmark::State &state) {
    const int width = 576;
    const int height = 2000;
    QByteArray pixels(qsizetype(width) * height * 4, char(255));
    for (qsizetype i = 0; i < pixels.size(); i += 28)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ThermalImage::pack(pixels, width, height).data());
}
BENCHMARK(packAPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Fonts need the GUI side of Qt; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
