/*
 * Keeps one ThemeData in step with the registry and the platform palette. bind() attaches to a
 * registry and listens for its mode, its brand and its teardown; those signals and a palette
 * change all lead to rebuild(). That works out brightness and tokens and, if either differs from
 * the theme held, derives a new one through of() and emits themeChanged(). The setters write the
 * mode to the registry alone, and the theme follows through the listener. Without a live registry
 * the theme is the light default.
 */
#include "tavrilo_theme.h"

#include "core/app_restart.h"
#include "screen_kit/app_fonts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {
const QColor white = QColor::fromRgba(0xFFFFFFFF);

// Replaces the colour's alpha instead of multiplying it. The colour is taken by value, so the
// token it came from is unchanged.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(opacity);
    return color;
}

// The platform's own choice, read from the lightness of its window colour: Qt 6.4 offers no
// colour-scheme query.
Brightness platformBrightness() {
    // Lightness runs from 0 to 255, so the middle divides the two: a window of grey 32 is dark,
    // one of grey 239 is light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark
                                                                                : Brightness::light;
}
} // namespace

// The theme starts complete because rebuild() compares with it; if the first bind also arrives at
// these light tokens, no signal is emitted.
TavriloTheme::TavriloTheme(QObject *parent)
    : QObject(parent), m_theme(of(TavriloTokens::light, Brightness::light)) {
    // The registry can be replaced while this object lives, so the current one is looked up again
    // and bound each time that is signalled.
    if (auto *root = AppRestart::current())
        connect(root, &AppRestart::registryReplaced, this, [this] { bind(Registry::currentOrNull()); });
    if (qGuiApp) qGuiApp->installEventFilter(this);
    bind(Registry::currentOrNull());
}

TavriloTheme::~TavriloTheme() = default;

TextTheme TavriloTheme::textTheme(const TavriloTokens &tokens) {
    const QString sans = appSansFamily();
    // An empty colour means the text takes the colour of whatever shows it; an empty line height
    // leaves the font's own spacing.
    const auto style = [&](int size, int weight, std::optional<QColor> color, qreal spacing = 0,
                           std::optional<qreal> lineHeight = std::nullopt) {
        return TextStyle{.font = TextStyle::makeFont(sans, size, weight, spacing),
                         .color = std::move(color),
                         .lineHeight = lineHeight};
    };
    return {
        // The big-number style: figures line up, so it takes the monospaced face.
        .displaySmall = {.font = TextStyle::makeFont(appMonoFamily(), 38, 700, -1.0),
                         .color = tokens.ink,
                         .lineHeight = std::nullopt},
        .headlineMedium = style(26, 800, tokens.ink, -0.3),
        .headlineSmall = style(22, 700, tokens.ink),
        .titleLarge = style(20, 700, tokens.ink),
        .titleMedium = style(19, 700, tokens.ink),
        .titleSmall = style(16, 600, tokens.ink),
        .bodyLarge = style(16, 400, tokens.ink),
        .bodyMedium = style(14, 400, tokens.ink, 0, 1.5),
        .bodySmall = style(13, 400, tokens.inkMuted, 0, 1.45),
        // Buttons give their labels the colour of the button's content.
        .labelLarge = style(15, 600, std::nullopt),
        .labelMedium = style(13, 500, tokens.inkMuted),
        .labelSmall = eyebrowStyle().withColor(tokens.inkFaint),
    };
}

// The field borders share their radius and gap, so a change of state alters colour and width but
// not the shape.
InputBorder TavriloTheme::border(const QColor &color, qreal width) {
    return {.color = color, .width = width, .radius = 11, .gapPadding = 4};
}

ThemeData TavriloTheme::of(const TavriloTokens &tokens, Brightness brightness) {
    // Made once and reused by the component styles below, so a change to one text style reaches
    // the bars, buttons and fields built on it.
    const TextTheme text = textTheme(tokens);
    ThemeData theme;
    theme.brightness = brightness;
    theme.colorScheme = {.dark = brightness == Brightness::dark,
                         .primary = tokens.primary,
                         .onPrimary = white,
                         .secondary = tokens.secondary,
                         .onSecondary = tokens.onSecondary,
                         .error = tokens.danger,
                         .onError = white,
                         .surface = tokens.surface,
                         .onSurface = tokens.ink};
    theme.fontFamily = appSansFamily();
    theme.textTheme = text;
    theme.scaffoldBackground = tokens.background;
    theme.canvasColor = tokens.background;
    theme.dividerColor = tokens.line;
    // Kept for rebuild(), which compares them with the next tokens to tell whether the theme has
    // changed.
    theme.tokens = tokens;

    theme.appBar = {.background = tokens.surface,
                    .foreground = tokens.ink,
                    .elevation = 0,
                    .toolbarHeight = 56,
                    .titleStyle = text.titleMedium};
    // With no elevation, the one unit border is what sets a card apart from the page.
    theme.card = {.color = tokens.surface,
                  .elevation = 0,
                  .margin = 0,
                  .radius = 11,
                  .borderColor = tokens.line,
                  .borderWidth = 1};
    theme.filledButton = {.background = tokens.primary,
                          .foreground = white,
                          .minHeight = 48,
                          .horizontalPadding = 20,
                          .textStyle = text.labelLarge,
                          .radius = 11,
                          .borderColor = Qt::transparent,
                          .borderWidth = 0};
    theme.outlinedButton = {.background = Qt::transparent,
                            .foreground = tokens.ink,
                            .minHeight = 48,
                            .horizontalPadding = 20,
                            .textStyle = text.labelLarge,
                            .radius = 11,
                            .borderColor = tokens.line,
                            .borderWidth = 1};
    // Padding and the pill shape are Material 3's own text button.
    theme.textButton = {.background = Qt::transparent,
                        .foreground = tokens.primary,
                        .minHeight = 48,
                        .horizontalPadding = 12,
                        .textStyle = text.labelLarge,
                        .radius = 24,
                        .borderColor = Qt::transparent,
                        .borderWidth = 0};
    // Width stands for focus and colour for error, so the focused error border takes both: the
    // danger colour at width 2. Label and hint differ from the body text in colour alone.
    theme.input = {.fill = tokens.fieldFill,
                   .labelStyle = text.bodyMedium.withColor(tokens.inkMuted),
                   .hintStyle = text.bodyMedium.withColor(tokens.inkFaint),
                   .horizontalPadding = 16,
                   .verticalPadding = 12,
                   .border = border(tokens.line),
                   .enabledBorder = border(tokens.line),
                   .focusedBorder = border(tokens.primary, 2),
                   .errorBorder = border(tokens.danger),
                   .focusedErrorBorder = border(tokens.danger, 2)};
    // The bar is drawn in ink on the page, so its content takes the page colour.
    theme.noticeBar = {.background = tokens.ink,
                       .contentStyle = text.bodyMedium.withColor(tokens.background),
                       .actionColor = tokens.background,
                       .closeIconColor = withOpacity(tokens.background, 0.65),
                       .elevation = 8,
                       .floating = true,
                       .leftInset = 12,
                       .rightInset = 12,
                       .bottomInset = 12,
                       .radius = 14,
                       .borderColor = withOpacity(tokens.background, 0.08),
                       .borderWidth = 1};
    theme.dialog = {.background = tokens.surface, .radius = 20};
    theme.bottomSheet = {.background = tokens.surface, .topRadius = 14, .bottomRadius = 0};
    theme.divider = {.color = tokens.line, .thickness = 1, .space = 1};
    return theme;
}

void TavriloTheme::bind(Registry *registry) {
    // This object is the context of the connections below. Replacing it destroys the former one
    // and with it the tornDown connection to the former registry, so that registry can no longer
    // clear m_registry after a new one is bound.
    m_binding = std::make_unique<QObject>();
    // A registry already torn down counts as none, as its teardown signal will not come again to
    // clear the pointer.
    m_registry = registry && !registry->isTornDown() ? registry : nullptr;
    if (m_registry) {
        connect(m_registry, &Registry::tornDown, m_binding.get(), [this] {
            // Cleared before the rebuild, which then falls back to light instead of reading from a
            // registry that is going away.
            m_registry = nullptr;
            rebuild();
        });
        // The listeners ignore the value passed to them; rebuild() reads the current state itself,
        // so mode and brand are judged together.
        m_registry->listen(themeModeProvider, m_binding.get(), [this](ThemeMode) { rebuild(); });
        m_registry->listen(brandProvider, m_binding.get(), [this](const Brand &) { rebuild(); });
    }
    // Needed without a registry too: it takes the theme back to the light default.
    rebuild();
}

// Needs a registry, which rebuild() checks before the call. An explicit mode wins; the system mode
// leaves the switch and asks the platform.
Brightness TavriloTheme::brightness() const {
    switch (m_registry->read(themeModeProvider)) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return platformBrightness();
}

void TavriloTheme::rebuild() {
    // Without a registry the platform's choice is not consulted: the result is light even on a
    // dark desktop.
    const Brightness next = m_registry ? brightness() : Brightness::light;
    const TavriloTokens tokens = m_registry ? tokensFor(*m_registry, next) : TavriloTokens::light;
    // Brightness and tokens are the two inputs of of(), so equal ones need no new theme. This also
    // absorbs palette changes while the mode is fixed to light or dark.
    if (next == m_theme.brightness && tokens == m_theme.tokens) return;
    // Stored before the signal, so a handler that reads the theme gets the new one.
    m_theme = of(tokens, next);
    emit themeChanged();
}

// Without a registry there is nowhere to keep the mode, and the call does nothing.
void TavriloTheme::setThemeMode(ThemeMode mode) {
    if (m_registry) m_registry->set(themeModeProvider, mode);
}

void TavriloTheme::toggle() {
    // The next mode is worked out from the stored mode, not from the brightness shown, which may
    // come from the platform.
    if (m_registry) setThemeMode(toggledThemeMode(m_registry->read(themeModeProvider)));
}

bool TavriloTheme::eventFilter(QObject *watched, QEvent *event) {
    // A filter on the application object is handed the events of other objects too, hence the
    // check of the receiver.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) rebuild();
    // The event is passed on, so the palette change still reaches the application.
    return QObject::eventFilter(watched, event);
}
