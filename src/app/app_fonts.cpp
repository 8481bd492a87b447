#include "app/app_fonts.h"

#include <QDirIterator>
#include <QFontDatabase>

void registerAppFonts() {
    static const bool loaded = [] {
        QDirIterator fonts(QStringLiteral(":/qt/qml/Tavrilo/app/assets/fonts"), {QStringLiteral("*.ttf")});
        while (fonts.hasNext()) QFontDatabase::addApplicationFont(fonts.next());
        return true;
    }();
    Q_UNUSED(loaded);
}
