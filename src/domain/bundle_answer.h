#pragma once

// The menu bundle read from the service's answer, on a worker: a large shop's answer is tens of
// megabytes. simdjson parses it and the products are read from its tree straight into the menu;
// the rest of the bundle, which the screens read by key, becomes nlohmann's tree as before. An
// answer simdjson refuses (a number past 64 bits, say) is read by the till's own parser instead,
// which also decides every refusal, so what is read and what is refused is what it was before.

#include "data/db/sql_connection.h"
#include "domain/menu.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>

class QThreadPool;

// The one thread menus are read on and let go of. A large shop's menu is some hundred thousand small
// blocks of memory. Read on whichever worker was free, it was often built in a part of the heap
// that held none of that room, and its ~36,000 pages were faulted in afresh: the read of a
// 50,000-product menu took 650-1,000 ms instead of 250-320. On one thread it is built where the last
// menu lay, which that menu's end, queued there before the next read, has left free.
QThreadPool &menuThread();

struct ReadBundle {
    // The bundle's "data" object without its "products": the menu holds them.
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    // How many products it lists; none when its "products" is no list.
    std::optional<std::size_t> productCount{};
    // Its menu, or why it has none (`CatalogueFormatError`).
    std::shared_ptr<const Menu> menu{};
    std::exception_ptr menuFailure{};
    // The picture addresses of the whole bundle (`menuImageUrls`).
    QStringList imageUrls{};
};

// The bundle of an answer to "pos/offline-bundle" (`TavriloApi::getBytes`). An answer nested past
// the bound of outside JSON throws `TavriloApi::nestedTooDeep()`; one that is no JSON object, or
// whose "data" is none, throws ApiFailure of kind `server` with the unreadable answer's message.
ReadBundle readBundleAnswer(const QByteArray &answer);

// A bundle already held as a tree (the kept copy): its menu read, its products let go of.
ReadBundle readBundleData(nlohmann::ordered_json data);

// The bundle as the store takes it: its "version" as text, an unreadable "generated_at" left out,
// any other "max_age_hours" than a number as 24 (a bundle of odd types still sells).
nlohmann::ordered_json keepable(nlohmann::ordered_json bundle);

// The text of the kept copy of an answer's bundle, whose other parts than its products are
// `data`: the answer's own "data" text, not written out again, unless `keepable` changes `data`;
// then, or when the text cannot be cut out, the written-out coerced bundle.
QByteArray keptText(const QByteArray &answer, const nlohmann::ordered_json &data);

// The answer's own "data" text packed for the kept copy (`packBundleText`), before its bundle is
// read: what `keptText` gives whenever `keepable` leaves the read bundle as it is. None when the
// text cannot be cut out.
std::optional<SqlBlob> packedAnswerData(const QByteArray &answer);

// The picture addresses of a bundle: every non-empty text under an "image_url" key, at any depth up
// to the bound of outside JSON, once each, in the order first met.
QStringList menuImageUrls(const nlohmann::ordered_json &bundle);
