/*
 * Registers the .ttf files of the compiled-in font folder and maps two spaceless family names to
 * the registered ones.
 */
#include "screen_kit/app_fonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

void registerAppFonts() {
    // The initialiser of a function-local static runs once, so later calls do nothing.
    static const bool loaded = [] {
        QDirIterator fonts(QStringLiteral(":/qt/qml/Tavrilo/screen_kit/assets/fonts"),
                           {QStringLiteral("*.ttf")});
        while (fonts.hasNext())
            QFontDatabase::addApplicationFont(fonts.next());
        QFont::insertSubstitution(QStringLiteral("PublicSans"), appSansFamily());
        QFont::insertSubstitution(QStringLiteral("RobotoMono"), appMonoFamily());
        return true;
    }();
    Q_UNUSED(loaded);
}
