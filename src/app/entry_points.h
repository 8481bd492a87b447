#pragma once

// The two C entry points of the application library. The host program creates the Qt application
// and the main window, resolves one of these by name and hands the window over. The arguments are
// passed on and ignored: the till takes no configuration from its command line. They are the
// program's arguments after its own name, as UTF-8, with argv[argc] null.

#include <QtGlobal>

class QQuickView;

extern "C" {
// Builds the till inside `view`. Answers 0 when the till is on its way, non-zero when it cannot start.
Q_DECL_EXPORT int tavrilo_app_main(QQuickView *view, int argc, char **argv);
// Builds the customer-facing display inside `view`; nothing of the till's registry takes part. It
// starts on the welcome and draws the states handed to the `CustomerDisplayAppState` of its root:
// those the till sends over the channel whose address the host program set (display_channel.h).
Q_DECL_EXPORT int tavrilo_customer_display_main(QQuickView *view, int argc, char **argv);
}

// Names the host resolves; kept here so host and library never disagree.
inline constexpr const char *appMainSymbol = "tavrilo_app_main";
inline constexpr const char *customerDisplayMainSymbol = "tavrilo_customer_display_main";
