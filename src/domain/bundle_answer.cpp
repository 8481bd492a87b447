#include "domain/bundle_answer.h"

#include "core/bounded_json.h"
#include "core/spare_slot.h"
#include "core/tavrilo_api.h"
#include "data/db/cache_tables.h"
#include "data/models/catalogue_dom.h"

#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

using Json = nlohmann::ordered_json;
using catalogue::DomValue;

namespace {

ApiFailure unreadableAnswer() {
    return ApiFailure(ApiFailureKind::server, TavriloApi::unreadableAnswerMessage);
}

// A large shop's menu takes a good part of a second to free: the last holder to let go of one
// (the screen's thread, mostly, when a newer menu takes its place) hands it to the menus' thread
// instead.
std::shared_ptr<const Menu> sharedMenu(Menu menu) {
    return std::shared_ptr<const Menu>(new Menu(std::move(menu)), [](const Menu *old) {
        auto freeing = QtConcurrent::run(&menuThread(), [old] { delete old; });
    });
}

void addUrl(const QString &url, QStringList &urls, QSet<QString> &seen) {
    if (seen.contains(url)) return;
    seen.insert(url);
    urls.append(url);
}

// `depth` counts the lists and objects around `value`, itself included. A bundle is parsed with a
// depth bound, but the walk keeps to it as well: it recurses once per level.
void collectUrls(const Json &value, QStringList &urls, QSet<QString> &seen, int depth) {
    const auto walk = [&](const Json &entry) {
        if (entry.is_structured() && depth < bounded_json::maxDepth)
            collectUrls(entry, urls, seen, depth + 1);
    };
    if (value.is_array()) {
        for (const Json &element : value)
            walk(element);
        return;
    }
    for (const auto &[key, entry] : value.items()) {
        if (key != "image_url" || !entry.is_string() || entry.get_ref<const std::string &>().empty())
            walk(entry);
        else
            addUrl(QString::fromStdString(entry.get_ref<const std::string &>()), urls, seen);
    }
}

// The same walk over simdjson's tree, its fields taken in the order nlohmann's tree holds them.
void collectUrls(DomValue value, QStringList &urls, QSet<QString> &seen, int depth) {
    const auto walk = [&](DomValue entry) {
        if ((entry.is_array() || entry.is_object()) && depth < bounded_json::maxDepth)
            collectUrls(entry, urls, seen, depth + 1);
    };
    if (value.is_array()) {
        const simdjson::dom::array elements = value.get_array().value_unsafe();
        for (const DomValue element : elements)
            walk(element);
        return;
    }
    catalogue::forEachField(value.get_object().value_unsafe(), [&](std::string_view key, DomValue entry) {
        const std::string_view text =
            entry.is_string() ? entry.get_string().value_unsafe() : std::string_view();
        if (key != "image_url" || text.empty())
            walk(entry);
        else
            addUrl(QString::fromUtf8(text.data(), qsizetype(text.size())), urls, seen);
    });
}

// The last value of `key` in `object`, as nlohmann's tree keeps a key given twice.
std::optional<DomValue> lastField(simdjson::dom::object object, std::string_view key) {
    std::optional<DomValue> found;
    for (const simdjson::dom::key_value_pair field : object)
        if (field.key == key) found = field.value;
    return found;
}

ReadBundle fromTree(const DomValue &data) {
    ReadBundle read;
    std::optional<DomValue> products;
    catalogue::forEachField(data.get_object().value_unsafe(), [&](std::string_view key, DomValue value) {
        if (key == "products")
            products = value;
        else
            read.data[std::string(key)] = catalogue::jsonOf(value);
    });
    if (products && products->is_array()) read.productCount = products->get_array().value_unsafe().size();
    try {
        read.menu = sharedMenu(Menu::fromBundle(read.data, [&data] {
            return catalogue::DomFields(data, "the menu bundle").records<Product>("products");
        }));
    } catch (...) {
        read.menuFailure = std::current_exception();
    }
    QSet<QString> seen;
    collectUrls(data, read.imageUrls, seen, 1);
    return read;
}

// The answer read by the till's own parser, which decides what simdjson refused.
ReadBundle fromText(const QByteArray &answer) {
    bounded_json::Parsed parsed = bounded_json::read(answer);
    if (parsed.fault == bounded_json::Fault::tooDeep) throw TavriloApi::nestedTooDeep();
    if (!parsed.value.is_object()) throw unreadableAnswer();
    const auto data = parsed.value.find("data");
    if (data == parsed.value.end() || !data->is_object()) throw unreadableAnswer();
    return readBundleData(std::move(*data));
}

// The parser of answers, kept between reads with the room the largest answer made it take.
SpareSlot<simdjson::dom::parser> &answerParsers() {
    static SpareSlot<simdjson::dom::parser> slot;
    return slot;
}

bool parsedWithin(simdjson::dom::parser &parser, const QByteArray &text, DomValue &root) {
    // The bound of outside JSON, as nlohmann's reader keeps it: simdjson counts depth alike. Room
    // it already has is kept: any other capacity makes it take its buffers anew.
    const std::size_t room = std::max(parser.capacity(), std::size_t(text.size()));
    if (parser.allocate(room, bounded_json::maxDepth) != simdjson::SUCCESS) return false;
    return parser.parse(text.constData(), std::size_t(text.size())).get(root) == simdjson::SUCCESS;
}

// What cutting the "data" text out of an answer needs, kept between answers like the parser of
// answers: the on-demand parser's index of the answer, and the answer copied with the room past
// its end that simdjson reads into.
struct DataCutter {
    simdjson::ondemand::parser parser;
    std::unique_ptr<char[]> padded;
    std::size_t room = 0;

    simdjson::padded_string_view copied(const QByteArray &answer) {
        const auto size = std::size_t(answer.size());
        if (room < size) {
            padded.reset();
            padded = std::make_unique_for_overwrite<char[]>(size + simdjson::SIMDJSON_PADDING);
            room = size;
        }
        std::copy_n(answer.constData(), size, padded.get());
        std::fill_n(padded.get() + size, simdjson::SIMDJSON_PADDING, '\0');
        return simdjson::padded_string_view(padded.get(), size, size + simdjson::SIMDJSON_PADDING);
    }
};

SpareSlot<DataCutter> &dataCutters() {
    static SpareSlot<DataCutter> slot;
    return slot;
}

// Where in the answer its last "data" field's text is, as sent; none when it cannot be cut out.
struct TextSpan {
    qsizetype start = 0;
    qsizetype size = 0;
};

std::optional<TextSpan> dataSpanOf(const QByteArray &answer) {
    const SpareSlot<DataCutter>::Lent cutter(dataCutters());
    const simdjson::padded_string_view padded = cutter->copied(answer);
    simdjson::ondemand::document document;
    simdjson::ondemand::object root;
    if (cutter->parser.iterate(padded).get(document) != simdjson::SUCCESS ||
        document.get_object().get(root) != simdjson::SUCCESS)
        return std::nullopt;
    std::optional<std::string_view> data;
    for (auto field : root) {
        std::string_view key;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS) return std::nullopt;
        if (key != "data") continue;
        simdjson::ondemand::object object;
        std::string_view text;
        if (field.value().get_object().get(object) != simdjson::SUCCESS ||
            object.raw_json().get(text) != simdjson::SUCCESS)
            return std::nullopt;
        data = text;
    }
    if (!data) return std::nullopt;
    return TextSpan{.start = qsizetype(data->data() - cutter->padded.get()), .size = qsizetype(data->size())};
}

std::optional<QByteArray> dataTextOf(const QByteArray &answer) {
    const std::optional<TextSpan> span = dataSpanOf(answer);
    if (!span) return std::nullopt;
    return answer.mid(span->start, span->size);
}

} // namespace

QThreadPool &menuThread() {
    // Never destroyed: a menu let go of while the program ends still finds it.
    static QThreadPool *const thread = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1); // a new thread would take another part of the heap
        return pool;
    }();
    return *thread;
}

QStringList menuImageUrls(const Json &bundle) {
    QStringList urls;
    QSet<QString> seen;
    if (bundle.is_structured()) collectUrls(bundle, urls, seen, 1);
    return urls;
}

ReadBundle readBundleAnswer(const QByteArray &answer) {
    const SpareSlot<simdjson::dom::parser>::Lent parser(answerParsers());
    DomValue root;
    if (!parsedWithin(*parser, answer, root)) return fromText(answer);
    if (!root.is_object()) throw unreadableAnswer();
    const std::optional<DomValue> data = lastField(root.get_object().value_unsafe(), "data");
    if (!data || !data->is_object()) throw unreadableAnswer();
    return fromTree(*data);
}

ReadBundle readBundleData(Json data) {
    ReadBundle read;
    if (const auto products = data.find("products"); products != data.end() && products->is_array())
        read.productCount = products->size();
    try {
        read.menu = sharedMenu(Menu::fromBundle(data));
    } catch (...) {
        read.menuFailure = std::current_exception();
    }
    read.imageUrls = menuImageUrls(data);
    data.erase("products");
    read.data = std::move(data);
    return read;
}

Json keepable(Json bundle) {
    if (const auto version = bundle.find("version");
        version != bundle.end() && !version->is_null() && !version->is_string())
        *version = catalogue::textForm(*version).toStdString();
    if (const auto generated = bundle.find("generated_at");
        generated != bundle.end() && !generated->is_null() && !generated->is_string())
        bundle.erase(generated);
    if (const auto maxAge = bundle.find("max_age_hours");
        maxAge != bundle.end() && !maxAge->is_null() && !maxAge->is_number())
        *maxAge = 24;
    return bundle;
}

std::optional<SqlBlob> packedAnswerData(const QByteArray &answer) {
    const std::optional<TextSpan> span = dataSpanOf(answer);
    if (!span) return std::nullopt;
    // Packed from the answer where it lies: a copy of tens of megabytes would only be thrown away.
    return packBundleText(QByteArray::fromRawData(answer.constData() + span->start, span->size));
}

QByteArray keptText(const QByteArray &answer, const Json &data) {
    if (keepable(data) == data)
        if (std::optional<QByteArray> text = dataTextOf(answer)) return std::move(*text);
    const Json parsed = bounded_json::parse(answer);
    const auto found = parsed.is_object() ? parsed.find("data") : parsed.end();
    if (found == parsed.end()) return {};
    return QByteArray::fromStdString(keepable(*found).dump());
}
