#pragma once

// The till's function keys. A key whose condition holds acts and is kept from the focused control;
// any other key, and a key whose condition fails, passes on. Keys that act on a control of another
// part of the screen go out as till intents; keys that open a sheet open it over `context`'s window.
//
// | key               | when                              | does                              |
// | F2, Ctrl+Enter    | the cart has lines                | intent pay                        |
// | F3                | always                            | intent focusSearch                |
// | F4                | the cart has lines                | the discount sheet                |
// | F6                | the cart has lines                | intent hold                       |
// | F7                | drawers required, till paired     | the open-drawer sheet when no     |
// |                   |                                   | drawer is open, else the close-   |
// |                   |                                   | drawer sheet                      |
// | F9                | always                            | the sale details (to come)        |
//
// A sheet that is still to be built leaves its key unhandled.

#include "core/registry.h"

class QKeyEvent;
class QQuickItem;

// Handles a key press (not a repeat) that reached the till frame while nothing covered it.
bool runTillShortcut(const QKeyEvent &event, Registry &registry, QQuickItem *context);
