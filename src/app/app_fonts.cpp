/*
 * Registers the bundled TrueType files and two family substitutions from a static initialiser, so
 * repeat calls do nothing. The font database needs the QGuiApplication to exist first.
 */
#include "app/app_fonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

void registerAppFonts() {
    static const bool loaded = [] {
        QDirIterator fonts(QStringLiteral(":/qt/qml/Tavrilo/app/assets/fonts"), {QStringLiteral("*.ttf")});
        while (fonts.hasNext())
            QFontDatabase::addApplicationFont(fonts.next());
        QFont::insertSubstitution(QStringLiteral("PublicSans"), appSansFamily());
        QFont::insertSubstitution(QStringLiteral("RobotoMono"), appMonoFamily());
        return true;
    }();
    Q_UNUSED(loaded);
}
