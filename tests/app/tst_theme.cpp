// The design tokens, the theme built from them, the values that feed it and the QML singleton
// screens read it through.

#include "core/app_restart.h"
#include "screen_kit/app_fonts.h"
#include "screen_kit/theme/tavrilo_theme.h"
#include "support/qml_harness.h"
#include "support/test_registry.h"
#include "support/till_ground.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QPalette>
#include <QQmlComponent>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace {
// Packs a colour into 0xAARRGGBB so that it can be compared with the plain integers of the table.
// QColor's own comparison also looks at the colour model and at 16-bit channels, which a table of
// 8-bit values cannot state.
QRgb argbOf(const QVariant &value) { return value.value<QColor>().rgba(); }

// Reads a token by its name through the meta-object, without naming the C++ field. The index is
// not checked here, so the name has to be that of a declared property.
QVariant gadgetProperty(const TavriloTokens &tokens, const char *name) {
    const QMetaObject &meta = TavriloTokens::staticMetaObject;
    return meta.property(meta.indexOfProperty(name)).readOnGadget(&tokens);
}

// Fetches a style through QObject's string lookup. A name the theme does not have gives a default
// TextStyle instead of an error, so a misspelt name shows up as a wrong font in the caller's
// checks.
TextStyle styleOf(const TavriloTheme &theme, const char *name) {
    return theme.property(name).value<TextStyle>();
}

// A view of the singleton as a screen binds to it.
constexpr auto themeProbe = R"(
import QtQuick
import Tavrilo
QtObject {
    property color background: TavriloTheme.tokens.background
    property color primary: TavriloTheme.tokens.primary
    property bool dark: TavriloTheme.dark
    property int cardShadows: TavriloTheme.tokens.cardShadow.length
    property color raisedShadow: TavriloTheme.tokens.raisedShadow[0].color
    property string figures: TavriloTheme.figuresStyle.font.family
    property color bodySmall: TavriloTheme.bodySmall.color
    property real cardRadius: TavriloTheme.card.radius
    property color focusedBorder: TavriloTheme.input.focusedBorder.color
    function toggle() { TavriloTheme.toggle() }
}
)";

// Owns the object made from themeProbe. The getters read the QML property anew on each call, so
// calling one after a registry change tells whether the binding was evaluated again. They
// dereference object unchecked, so a test verifies it first.
struct Probe {
    std::unique_ptr<QObject> object;
    QColor background() const { return object->property("background").value<QColor>(); }
    QColor primary() const { return object->property("primary").value<QColor>(); }
    bool dark() const { return object->property("dark").toBool(); }
    int cardShadows() const { return object->property("cardShadows").toInt(); }
};

// Compiles the probe from memory and hands its ownership to the caller; the component itself may
// go once the object exists. When the QML does not compile, the reason is printed and the Probe
// comes back with a null object, which the tests catch with QVERIFY before they use it.
Probe makeProbe(QmlHarness &h) {
    QQmlComponent component(&h.engine());
    component.setData(themeProbe, QUrl(QStringLiteral("qrc:/theme_probe.qml")));
    Probe probe{std::unique_ptr<QObject>(component.create())};
    if (!probe.object) qWarning("%s", qPrintable(component.errorString()));
    return probe;
}

// Renders and grabs the window anew on each call, so that it can stand inside QTRY_COMPARE and see
// later frames. The point counts pixels of the grabbed image.
QColor pixelAt(QmlHarness &h, QPoint point) { return h.view().grabWindow().pixelColor(point); }

} // namespace

// Tests that bind QML declare the AppRestart first, then the harness, then the probe. Locals are
// destroyed in reverse, so the bound object goes before its engine, and the engine before the
// registry behind the theme.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    // The rows have to stand in the order in which TavriloTokens declares its properties, because
    // a row's position is its place in this list. The 31 colours take positions 0 to 30; the two
    // shadow lists that follow them are checked in shadowListsFollowTheTable.
    void tokenSetsFollowTheTable_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<uint>("light");
        QTest::addColumn<uint>("dark");
        int position = 0;
        // Counts position up by reference, so a row added in the middle moves all later ones
        // along, just as a property added in the middle of the type does.
        const auto row = [&](const char *name, uint light, uint dark) {
            QTest::newRow(name) << position++ << light << dark;
        };
        row("primary", 0xFFD62828, 0xFFD62828);
        row("onPrimary", 0xFFFFFFFF, 0xFFFFFFFF);
        row("secondary", 0xFFB5760F, 0xFFE8A33D);
        row("onSecondary", 0xFFFFFFFF, 0xFF141817);
        row("background", 0xFFF3F4F1, 0xFF0E1211);
        row("surface", 0xFFFFFFFF, 0xFF161B1A);
        row("muted", 0xFFE9EBE7, 0xFF1E2423);
        row("surfaceAlt", 0xFFF8F9F7, 0xFF131817);
        row("ink", 0xFF14191B, 0xFFE9EEEB);
        row("inkMuted", 0xFF5C6763, 0xFF8E9995);
        row("inkFaint", 0xFF606864, 0xFF8E9995);
        row("line", 0xFFDBDFDA, 0xFF2B3231);
        row("fieldFill", 0xFFF3F4F1, 0xFF0E1211);
        // A translucent colour: alpha 0x8C is 140 of 255, about 55 %, and 0xB8 in the dark set is
        // 184, about 72 %.
        row("scrim", 0x8C0C1110, 0xB8040706);
        row("mutedAlt", 0xFFE9EBE7, 0xFF1E2423);
        row("inkAlt", 0xFF14191B, 0xFFE9EEEB);
        row("success", 0xFF0F7D68, 0xFF34B39A);
        row("onSuccess", 0xFFFFFFFF, 0xFF07110E);
        // In the dark set this is the success colour itself at alpha 0x1A, 26 of 255 or about 10
        // %, so what lies beneath shows through. The light set has an opaque tint instead.
        row("successSoft", 0xFFDFF3EE, 0x1A34B39A);
        row("warning", 0xFFB5760F, 0xFFE8A33D);
        row("onWarning", 0xFFFFFFFF, 0xFF141817);
        row("warningSoft", 0xFFFBEFD8, 0x1FE8A33D);
        row("danger", 0xFFC21F1F, 0xFFE8564A);
        row("onDanger", 0xFFFFFFFF, 0xFFFFFFFF);
        row("dangerSoft", 0xFFFBE3E1, 0x1FE23A2E);
        row("info", 0xFF1F6FB2, 0xFF5B9BD5);
        row("onInfo", 0xFFFFFFFF, 0xFF07110E);
        row("infoSoft", 0xFFDDEBF7, 0x1F5B9BD5);
        row("successInk", 0xFF0B5F4F, 0xFF9FD9CB);
        row("warningInk", 0xFF8A5A0B, 0xFFF0C489);
        row("dangerInk", 0xFF971818, 0xFFF0A79F);
    }

    // The values are the contract: every token in its place, under its name, alpha first.
    void tokenSetsFollowTheTable() {
        QFETCH(int, position);
        QFETCH(uint, light);
        QFETCH(uint, dark);
        const QMetaObject &meta = TavriloTokens::staticMetaObject;
        // propertyOffset() is the index of the first property the type declares itself, so
        // position 0 is primary even if the type had inherited properties.
        const QMetaProperty property = meta.property(meta.propertyOffset() + position);
        // Compares the text of the two names, and does so before the values: when the order of the
        // properties shifts, the test stops here with both names instead of with two unexplained
        // numbers.
        QCOMPARE(property.name(), QTest::currentDataTag());
        QCOMPARE(argbOf(property.readOnGadget(&TavriloTokens::light)), light);
        QCOMPARE(argbOf(property.readOnGadget(&TavriloTokens::dark)), dark);
    }

    void shadowListsFollowTheTable() {
        const QMetaObject &meta = TavriloTokens::staticMetaObject;
        // 31 colours and two shadow lists. A token added to the type fails here, even when no row
        // of the colour table mentions it.
        QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 33);
        QCOMPARE(meta.property(meta.propertyOffset() + 31).name(), "cardShadow");
        QCOMPARE(meta.property(meta.propertyOffset() + 32).name(), "raisedShadow");

        // fromRgba() is needed to keep the alpha, since QColor's constructor from a QRgb makes the
        // colour opaque. Here 0x0F is 15 of 255, about 6 %, and 0x14 is 20 of 255, about 8 %.
        const QList<Shadow> lightCard{{QColor::fromRgba(0x0F101828), {0, 1}, 2, 0},
                                      {QColor::fromRgba(0x14101828), {0, 1}, 3, 0}};
        const QList<Shadow> lightRaised{{QColor::fromRgba(0x24101828), {0, 10}, 30, 0}};
        const QList<Shadow> darkRaised{{QColor::fromRgba(0x99000000), {0, 24}, 60, 0}};
        QCOMPARE(TavriloTokens::light.cardShadow, lightCard);
        QCOMPARE(TavriloTokens::light.raisedShadow, lightRaised);
        // Cards in the dark theme have no shadow at all.
        QVERIFY(TavriloTokens::dark.cardShadow.isEmpty());
        QCOMPARE(TavriloTokens::dark.raisedShadow, darkRaised);

        // Takes the way through the property system, where the list has to turn into a variant
        // list whose entries still hold a Shadow. Comparing the second entry also shows that the
        // order is kept.
        const QVariantList forQml = gadgetProperty(TavriloTokens::light, "cardShadow").toList();
        QCOMPARE(forQml.size(), 2);
        QCOMPARE(forQml.at(1).value<Shadow>(), lightCard.at(1));
        QVERIFY(gadgetProperty(TavriloTokens::dark, "cardShadow").toList().isEmpty());
    }

    // An invalid QColor stands for "no brand colour" in the rows, and the test turns it into an
    // empty optional.
    void brandedSwapsOnlyThePrimary_data() {
        QTest::addColumn<TavriloTokens>("base");
        QTest::addColumn<QColor>("color");
        // The shipped sets already have white as onPrimary and onDanger, so with them alone nobody
        // would notice if branded() left these two as they are. This set carries ink there, which
        // makes the change to white visible.
        TavriloTokens offWhite = TavriloTokens::light;
        offWhite.onPrimary = offWhite.ink;
        offWhite.onDanger = offWhite.ink;
        QTest::newRow("light, no colour") << TavriloTokens::light << QColor();
        QTest::newRow("dark, no colour") << TavriloTokens::dark << QColor();
        QTest::newRow("light, teal") << TavriloTokens::light << QColor::fromRgba(0xFF0F7D68);
        // Alpha 0x80 has to survive: the brand colour is taken over as given, not made opaque.
        QTest::newRow("dark, translucent") << TavriloTokens::dark << QColor::fromRgba(0x801F6FB2);
        QTest::newRow("dark content on primary, no colour") << offWhite << QColor();
        QTest::newRow("dark content on primary, teal") << offWhite << QColor::fromRgba(0xFF0F7D68);
    }

    // Despite the name, three tokens are settled here: primary becomes the given colour or stays,
    // while onPrimary and onDanger come back white whatever the base held, even when no colour is
    // given.
    void brandedSwapsOnlyThePrimary() {
        QFETCH(TavriloTokens, base);
        QFETCH(QColor, color);
        const std::optional<QColor> given = color.isValid() ? std::optional(color) : std::nullopt;
        const TavriloTokens branded = base.branded(given);

        // Starting from a copy of the base makes the comparison cover the remaining tokens too:
        // one that branded() changed by the way would fail it.
        TavriloTokens expected = base;
        if (given) expected.primary = *given;
        expected.onPrimary = Qt::white;
        expected.onDanger = Qt::white;
        QCOMPARE(branded, expected);
        QCOMPARE(branded.primary, given.value_or(base.primary));
        QCOMPARE(branded.onPrimary.rgba(), 0xFFFFFFFFu);
        QCOMPARE(branded.onDanger.rgba(), 0xFFFFFFFFu);
    }

    // Runs against a registry of its own. The first comparisons hold only while no brand is set,
    // so the default brand is confirmed before them.
    void tokensForFollowsTheBrandPrimaryOnly() {
        TestRegistry registry;
        QCOMPARE(registry->read(brandProvider), Brand{});
        QCOMPARE(tokensFor(registry.registry(), Brightness::light).primary.rgba(), 0xFFD62828u);
        QCOMPARE(tokensFor(registry.registry(), Brightness::light), TavriloTokens::light);
        QCOMPARE(tokensFor(registry.registry(), Brightness::dark), TavriloTokens::dark);

        // An accent without a primary leaves the set equal to the shipped one, so the accent never
        // reaches the tokens.
        registry->set(brandProvider, Brand{.accent = QColor(Qt::green), .primary = std::nullopt});
        QCOMPARE(tokensFor(registry.registry(), Brightness::light), TavriloTokens::light);

        const QColor blue = QColor::fromRgba(0xFF1F6FB2);
        registry->set(brandProvider, Brand{.accent = std::nullopt, .primary = blue});
        // The same blue goes into both sets; a brand has no separate colour for the dark theme.
        QCOMPARE(tokensFor(registry.registry(), Brightness::light), TavriloTokens::light.branded(blue));
        QCOMPARE(tokensFor(registry.registry(), Brightness::dark), TavriloTokens::dark.branded(blue));
    }

    void themeFollowsTheBrightness_data() {
        QTest::addColumn<TavriloTokens>("tokens");
        QTest::addColumn<int>("brightness");
        QTest::newRow("light") << TavriloTokens::light << int(Brightness::light);
        QTest::newRow("dark") << TavriloTokens::dark << int(Brightness::dark);
        // A mixed pair that the other rows cannot replace: it shows that the colours come from the
        // tokens passed in, and that colorScheme.dark follows the brightness alone.
        QTest::newRow("light tokens, dark brightness") << TavriloTokens::light << int(Brightness::dark);
    }

    void themeFollowsTheBrightness() {
        QFETCH(TavriloTokens, tokens);
        QFETCH(int, brightness);
        const ThemeData theme = TavriloTheme::of(tokens, Brightness(brightness));
        QCOMPARE(theme.tokens, tokens);
        QCOMPARE(theme.colorScheme.dark, Brightness(brightness) == Brightness::dark);
        QCOMPARE(theme.colorScheme.onSurface, tokens.ink);
        QCOMPARE(theme.colorScheme.error, tokens.danger);
        QCOMPARE(theme.scaffoldBackground, tokens.background);
        // The notice bar is ink on the page, its content in the page colour.
        QCOMPARE(theme.noticeBar.background, tokens.ink);
        QCOMPARE(theme.noticeBar.contentStyle.color, std::optional(tokens.background));
        // rgb() leaves the alpha out, so the hue is compared here and the opacity on its own: 0.65
        // * 255 is 165.75, which rounds to 166, and the border's 0.08 * 255 is 20.4, which rounds
        // to 20.
        QCOMPARE(theme.noticeBar.closeIconColor.rgb(), tokens.background.rgb());
        QCOMPARE(theme.noticeBar.closeIconColor.alpha(), qRound(0.65 * 255));
        QCOMPARE(theme.noticeBar.borderColor.alpha(), qRound(0.08 * 255));
        QCOMPARE(theme.input.focusedBorder.color, tokens.primary);
        QCOMPARE(theme.input.focusedBorder.width, 2.0);
        QCOMPARE(theme.input.focusedErrorBorder.color, tokens.danger);
        QCOMPARE(theme.input.hintStyle.color, std::optional(tokens.inkFaint));
    }

    // Fonts are registered for the whole process, and the tests that look at faces each call
    // registerAppFonts() themselves, so that any of them can run alone or in another order.
    void fontsRegisterUnderTheirFamilies() {
        registerAppFonts();
        const QStringList families = QFontDatabase::families();
        QVERIFY2(families.contains(appSansFamily()), qPrintable(families.join(u", ")));
        QVERIFY2(families.contains(appMonoFamily()), qPrintable(families.join(u", ")));
        // The spaceless names reach the same faces.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("PublicSans"))).family(), appSansFamily());
        // QFontInfo tells which family was matched. QFont::family() would merely return the name
        // that was asked for and prove nothing.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("RobotoMono"))).family(), appMonoFamily());
    }

    // A row's tag is the name of the theme property to read. An empty colorToken means that the
    // style must carry no colour of its own, and lineHeight is the value lineHeightFactor() has to
    // return.
    void textStylesResolveToTheShippedFaces_data() {
        QTest::addColumn<bool>("mono");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<QString>("colorToken");
        QTest::addColumn<qreal>("lineHeight");
        QTest::newRow("displaySmall") << true << 38 << 700 << -1.0 << "ink" << 0.0;
        QTest::newRow("headlineMedium") << false << 26 << 800 << -0.3 << "ink" << 0.0;
        QTest::newRow("headlineSmall") << false << 22 << 700 << 0.0 << "ink" << 0.0;
        QTest::newRow("titleLarge") << false << 20 << 700 << 0.0 << "ink" << 0.0;
        QTest::newRow("titleMedium") << false << 19 << 700 << 0.0 << "ink" << 0.0;
        QTest::newRow("titleSmall") << false << 16 << 600 << 0.0 << "ink" << 0.0;
        QTest::newRow("bodyLarge") << false << 16 << 400 << 0.0 << "ink" << 0.0;
        QTest::newRow("bodyMedium") << false << 14 << 400 << 0.0 << "ink" << 1.5;
        QTest::newRow("bodySmall") << false << 13 << 400 << 0.0 << "inkMuted" << 1.45;
        QTest::newRow("labelLarge") << false << 15 << 600 << 0.0 << "" << 0.0;
        QTest::newRow("labelMedium") << false << 13 << 500 << 0.0 << "inkMuted" << 0.0;
        QTest::newRow("labelSmall") << true << 11 << 600 << 1.2 << "inkFaint" << 0.0;
        QTest::newRow("eyebrowStyle") << true << 11 << 600 << 1.2 << "" << 0.0;
    }

    // Checks the style twice: first what it asks for, then which face the font system picks for
    // it. The spacing gets a tolerance of one step, since 1.2 * 64 is 76.8 and cannot be stored
    // exactly; 76 steps, for example, are 1.1875.
    void textStylesResolveToTheShippedFaces() {
        QFETCH(bool, mono);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(qreal, spacing);
        QFETCH(QString, colorToken);
        QFETCH(qreal, lineHeight);
        registerAppFonts();
        TavriloTheme theme;
        const TextStyle style = styleOf(theme, QTest::currentDataTag());
        const QString family = mono ? appMonoFamily() : appSansFamily();

        QCOMPARE(style.font.family(), family);
        // pixelSize() is -1 for a font sized in points, so this fixes the unit as well as the
        // number.
        QCOMPARE(style.font.pixelSize(), size);
        QCOMPARE(int(style.font.weight()), weight);
        // QFont keeps spacing in 1/64 pixel steps.
        QVERIFY2(qAbs(style.font.letterSpacing() - spacing) <= 1.0 / 64,
                 qPrintable(QString::number(style.font.letterSpacing())));
        // A new QFont measures its spacing in percent. With a spacing of 0 the type makes no
        // difference, so it is checked just for the styles that set one.
        if (spacing != 0) QCOMPARE(style.font.letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(style.lineHeightFactor(), lineHeight);
        if (colorToken.isEmpty())
            QVERIFY(!style.hasColor());
        else
            QCOMPARE(style.colorOrInvalid(),
                     gadgetProperty(TavriloTokens::light, qPrintable(colorToken)).value<QColor>());

        // The shipped face of that weight draws it, not a fallback of the system.
        const QFontInfo drawn(style.font);
        // The family alone is not enough: if the face of one weight were not registered, another
        // weight of the same family could step in, which the next check tells apart.
        QCOMPARE(drawn.family(), family);
        QCOMPARE(drawn.weight(), weight);
        QCOMPARE(drawn.fixedPitch(), mono);
    }

    void figuresStyleIsTheMonospacedFace() {
        registerAppFonts();
        const QFontInfo drawn(figuresStyle().font);
        QCOMPARE(drawn.family(), appMonoFamily());
        QVERIFY(drawn.fixedPitch());
        QVERIFY(!figuresStyle().hasColor());
    }

    // Needs a process in which no registry is current, hence the check at the start. Setting the
    // mode and toggling have nothing to write to, and must neither crash nor change the set that
    // is answered.
    void answersTheLightSetWithoutARegistry() {
        QVERIFY(!Registry::currentOrNull());
        TavriloTheme theme;
        QCOMPARE(theme.tokens(), TavriloTokens::light);
        QVERIFY(!theme.dark());
        theme.setThemeMode(ThemeMode::dark);
        theme.toggle();
        QCOMPARE(theme.tokens(), TavriloTokens::light);
    }

    // The step depends on the stored mode and not on the brightness seen on screen: from system it
    // goes to dark, even where the platform is dark already.
    void switchGoesToLightOnlyFromDark_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("light") << int(ThemeMode::light) << int(ThemeMode::dark);
        QTest::newRow("dark") << int(ThemeMode::dark) << int(ThemeMode::light);
        QTest::newRow("system") << int(ThemeMode::system) << int(ThemeMode::dark);
    }

    // Calls toggle() through the QML object, so the whole way is covered: from the QML function to
    // the singleton, into the registry and back into the probe's dark binding.
    void switchGoesToLightOnlyFromDark() {
        QFETCH(int, from);
        QFETCH(int, to);
        AppRestart root(nullptr);
        QmlHarness h;
        Probe probe = makeProbe(h);
        QVERIFY(probe.object);
        // Set after the probe was made, so the probe has to follow this change too.
        root.registry().set(themeModeProvider, ThemeMode(from));
        QMetaObject::invokeMethod(probe.object.get(), "toggle");
        QCOMPARE(root.registry().read(themeModeProvider), ThemeMode(to));
        QCOMPARE(probe.dark(), ThemeMode(to) == ThemeMode::dark);
        QML_VERIFY_CLEAN(h);
    }

    // Follows one probe through a registry's life: default values, changes, the time without a
    // registry, and the next registry. The probe is never rebuilt, so its bindings have to find
    // the new registry by themselves.
    void singletonFollowsTheRegistryAcrossGenerations() {
        AppRestart root(nullptr);
        QmlHarness h;
        Probe probe = makeProbe(h);
        QVERIFY(probe.object);
        QCOMPARE(probe.background(), TavriloTokens::light.background);
        QCOMPARE(probe.primary().rgba(), 0xFFD62828u);
        QCOMPARE(probe.cardShadows(), 2);
        QCOMPARE(probe.object->property("raisedShadow").value<QColor>(),
                 TavriloTokens::light.raisedShadow[0].color);
        QCOMPARE(probe.object->property("figures").toString(), appMonoFamily());
        QCOMPARE(probe.object->property("bodySmall").value<QColor>(), TavriloTokens::light.inkMuted);
        QCOMPARE(probe.object->property("cardRadius").toReal(), 11.0);
        QVERIFY(!probe.dark());

        // No waiting between this change and the checks after it: the bindings must be up to date
        // when set() returns.
        root.registry().set(themeModeProvider, ThemeMode::dark);
        QVERIFY(probe.dark());
        QCOMPARE(probe.background(), TavriloTokens::dark.background);
        QCOMPARE(probe.cardShadows(), 0);

        const QColor teal = QColor::fromRgba(0xFF0F7D68);
        root.registry().set(brandProvider, Brand{.accent = std::nullopt, .primary = teal});
        QCOMPARE(probe.primary(), teal);
        // The border is derived from primary, so the brand colour has to travel on into the theme
        // parts built from the tokens, while the dark background stays.
        QCOMPARE(probe.object->property("focusedBorder").value<QColor>(), teal);
        QCOMPARE(probe.background(), TavriloTokens::dark.background);

        // While the registry is down the theme answers the light set.
        auto task =
            root.wipeAndRestart(QStringLiteral("done"), []() -> QCoro::Task<bool> { co_return true; });
        // The restart is left running instead of being awaited, because the state to look at lies
        // in its middle. QTRY_VERIFY runs the event loop until the old registry is gone.
        QTRY_VERIFY(!Registry::currentOrNull());
        QVERIFY(!probe.dark());
        QCOMPARE(probe.background(), TavriloTokens::light.background);
        QCOMPARE(probe.primary().rgba(), 0xFFD62828u);
        QTRY_VERIFY(root.hasMessage());

        // A new generation starts light and unbranded, and the theme listens to it.
        root.startAgain();
        // Dark mode and the teal brand were set in the former registry, so light and an empty
        // brand show that nothing was carried over.
        QCOMPARE(root.registry().read(themeModeProvider), ThemeMode::light);
        QCOMPARE(root.registry().read(brandProvider), Brand{});
        QVERIFY(!probe.dark());
        QCOMPARE(probe.primary().rgba(), 0xFFD62828u);
        // Asks root for its registry again; a reference kept from before the restart would belong
        // to the one that is gone.
        root.registry().set(themeModeProvider, ThemeMode::dark);
        QVERIFY(probe.dark());
        QCOMPARE(probe.background(), TavriloTokens::dark.background);
        QML_VERIFY_CLEAN(h);
    }

    // The palette counts as dark or light by its Window colour: 0x20 per channel is dark and 0xEE
    // light. It belongs to the whole application, so the original is put back at the end for the
    // tests that follow.
    void systemModeFollowsThePlatformPalette() {
        AppRestart root(nullptr);
        QmlHarness h;
        Probe probe = makeProbe(h);
        QVERIFY(probe.object);
        const QPalette original = QGuiApplication::palette();
        QPalette light = original;
        light.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));

        // The palette is dark before the system mode is chosen, so the first check covers reading
        // it at the switch. The later changes cover listening to it while that mode is on.
        QGuiApplication::setPalette(dark);
        root.registry().set(themeModeProvider, ThemeMode::system);
        QVERIFY(probe.dark());
        QGuiApplication::setPalette(light);
        // Waits, unlike the check after the mode change, so that news of the palette may come
        // through the event loop.
        QTRY_VERIFY(!probe.dark());
        QGuiApplication::setPalette(dark);
        QTRY_VERIFY(probe.dark());
        QCOMPARE(probe.background(), TavriloTokens::dark.background);
        QGuiApplication::setPalette(original);
        QML_VERIFY_CLEAN(h);
    }

    // Loads the application's real root instead of a probe and checks drawn pixels besides
    // properties, so a page that paints its own background over the theme's would be noticed.
    void applicationFrameWearsTheTheme() {
        GroundedApp app;
        AppRestart &root = app.root;
        QmlHarness &h = app.h;
        QVERIFY(h.load(QStringLiteral("app/AppRoot.qml")));
        // A fresh till's home: the pairing stage.
        QTRY_VERIFY(h.findVisible(QStringLiteral("setup-title")));
        QQuickItem *label = h.findVisible(QStringLiteral("setup-title"));
        const QPoint corner(4, 4);

        QTRY_COMPARE(pixelAt(h, corner), TavriloTokens::light.background);
        QCOMPARE(QFontInfo(label->property("font").value<QFont>()).family(), appSansFamily());
        QCOMPARE(label->property("color").value<QColor>(), TavriloTokens::light.ink);
        QCOMPARE(h.view().title(), QStringLiteral("Tavrilo"));
        QVERIFY(!h.screenshot(QStringLiteral("theme-light")).isEmpty());

        root.registry().set(themeModeProvider, ThemeMode::dark);
        // The label's binding changes at once, but the pixel needs a newly rendered frame, so the
        // colour is compared directly and the background is waited for.
        QCOMPARE(label->property("color").value<QColor>(), TavriloTokens::dark.ink);
        QTRY_COMPARE(pixelAt(h, corner), TavriloTokens::dark.background);
        QVERIFY(!h.screenshot(QStringLiteral("theme-dark")).isEmpty());
        QML_VERIFY_CLEAN(h);
    }
};

// Starts a GUI application, which the fonts, the palette and the windows need.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
