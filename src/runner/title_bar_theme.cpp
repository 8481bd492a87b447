#include "runner/title_bar_theme.h"

void ApplyTitleBarTheme(QWindow &) {
    // On Linux desktops the window manager draws the title bar and already follows the desktop's
    // theme; Qt gives an application no say in it, so there is nothing to do here.
}
