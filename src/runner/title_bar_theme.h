#pragma once

// Lets the main window's title bar follow the desktop's light or dark preference where the platform
// leaves that to the application.

class QWindow;

void ApplyTitleBarTheme(QWindow &window);
