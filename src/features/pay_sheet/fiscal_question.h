#pragma once

// The shop's question, put for every sale, whether the sale goes to the tax authority, read from
// the settings of the menu bundle in use; and the Y and N keys that answer it.

#include "core/derived_value.h"
#include "core/registry.h"

#include <QString>

#include <optional>

struct CachedMenuBundle;

// The authority the question names ("FBR", else "the tax authority") when "fiscal.enabled" and
// "fiscal.ask_per_sale" are both true; none otherwise: the question is not asked.
std::optional<QString> fiscalAskBy(const CachedMenuBundle *bundle);
// "fiscal.show_ask_buttons": the sheet shows the answer buttons.
bool fiscalButtonsShownBy(const CachedMenuBundle *bundle);
// "fiscal.ask_default_yes": the answer given when the cashier gives none.
bool fiscalStartsAtYesBy(const CachedMenuBundle *bundle);

// The answer a key gives: true for Y, false for N, none for any other key and whenever Ctrl, Alt
// or Meta is held.
std::optional<bool> fiscalAnswerFor(int key, bool modifierHeld);

std::unique_ptr<DerivedValue<std::optional<QString>>> buildFiscalAsk(Registry &registry);
inline const Provider<DerivedValue<std::optional<QString>>> fiscalAskProvider{"fiscalAsk", buildFiscalAsk};

std::unique_ptr<DerivedValue<bool>> buildFiscalButtonsShown(Registry &registry);
inline const Provider<DerivedValue<bool>> fiscalButtonsShownProvider{"fiscalButtonsShown",
                                                                     buildFiscalButtonsShown};

std::unique_ptr<DerivedValue<bool>> buildFiscalStartsAtYes(Registry &registry);
inline const Provider<DerivedValue<bool>> fiscalStartsAtYesProvider{"fiscalStartsAtYes",
                                                                    buildFiscalStartsAtYes};
