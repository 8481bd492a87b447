#pragma once

// The theme of the current look, as QML screens reach it: `TavriloTheme.tokens.primary`,
// `TavriloTheme.bodyMedium.font`, `TavriloTheme.card.radius`. It follows the theme mode and the
// brand colour of the current registry and binds again to each new generation. With no registry
// (the reset frame) it answers the light set.

#include "theme_data.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class TavriloTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(TavriloTokens tokens READ tokens NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme NOTIFY themeChanged)
    Q_PROPERTY(TextStyle displaySmall READ displaySmall NOTIFY themeChanged)
    Q_PROPERTY(TextStyle headlineMedium READ headlineMedium NOTIFY themeChanged)
    Q_PROPERTY(TextStyle headlineSmall READ headlineSmall NOTIFY themeChanged)
    Q_PROPERTY(TextStyle titleLarge READ titleLarge NOTIFY themeChanged)
    Q_PROPERTY(TextStyle titleMedium READ titleMedium NOTIFY themeChanged)
    Q_PROPERTY(TextStyle titleSmall READ titleSmall NOTIFY themeChanged)
    Q_PROPERTY(TextStyle bodyLarge READ bodyLarge NOTIFY themeChanged)
    Q_PROPERTY(TextStyle bodyMedium READ bodyMedium NOTIFY themeChanged)
    Q_PROPERTY(TextStyle bodySmall READ bodySmall NOTIFY themeChanged)
    Q_PROPERTY(TextStyle labelLarge READ labelLarge NOTIFY themeChanged)
    Q_PROPERTY(TextStyle labelMedium READ labelMedium NOTIFY themeChanged)
    Q_PROPERTY(TextStyle labelSmall READ labelSmall NOTIFY themeChanged)
    Q_PROPERTY(TextStyle figuresStyle READ figures CONSTANT)
    Q_PROPERTY(TextStyle eyebrowStyle READ eyebrow CONSTANT)
    Q_PROPERTY(AppBarStyle appBar READ appBar NOTIFY themeChanged)
    Q_PROPERTY(CardStyle card READ card NOTIFY themeChanged)
    Q_PROPERTY(ButtonStyle filledButton READ filledButton NOTIFY themeChanged)
    Q_PROPERTY(ButtonStyle outlinedButton READ outlinedButton NOTIFY themeChanged)
    Q_PROPERTY(ButtonStyle textButton READ textButton NOTIFY themeChanged)
    Q_PROPERTY(InputStyle input READ input NOTIFY themeChanged)
    Q_PROPERTY(NoticeBarStyle noticeBar READ noticeBar NOTIFY themeChanged)
    Q_PROPERTY(DialogStyle dialog READ dialog NOTIFY themeChanged)
    Q_PROPERTY(SheetStyle bottomSheet READ bottomSheet NOTIFY themeChanged)
    Q_PROPERTY(DividerStyle divider READ divider NOTIFY themeChanged)
public:
    // The QML engine makes one per engine with this constructor.
    explicit TavriloTheme(QObject *parent = nullptr);
    ~TavriloTheme() override;

    // The complete theme for a token set.
    static ThemeData of(const TavriloTokens &tokens, Brightness brightness);

    const ThemeData &theme() const { return m_theme; }
    const TavriloTokens &tokens() const { return m_theme.tokens; }
    bool dark() const { return m_theme.brightness == Brightness::dark; }
    QString fontFamily() const { return m_theme.fontFamily; }
    ColorScheme colorScheme() const { return m_theme.colorScheme; }
    TextStyle displaySmall() const { return m_theme.textTheme.displaySmall; }
    TextStyle headlineMedium() const { return m_theme.textTheme.headlineMedium; }
    TextStyle headlineSmall() const { return m_theme.textTheme.headlineSmall; }
    TextStyle titleLarge() const { return m_theme.textTheme.titleLarge; }
    TextStyle titleMedium() const { return m_theme.textTheme.titleMedium; }
    TextStyle titleSmall() const { return m_theme.textTheme.titleSmall; }
    TextStyle bodyLarge() const { return m_theme.textTheme.bodyLarge; }
    TextStyle bodyMedium() const { return m_theme.textTheme.bodyMedium; }
    TextStyle bodySmall() const { return m_theme.textTheme.bodySmall; }
    TextStyle labelLarge() const { return m_theme.textTheme.labelLarge; }
    TextStyle labelMedium() const { return m_theme.textTheme.labelMedium; }
    TextStyle labelSmall() const { return m_theme.textTheme.labelSmall; }
    TextStyle figures() const { return figuresStyle(); }
    TextStyle eyebrow() const { return eyebrowStyle(); }
    AppBarStyle appBar() const { return m_theme.appBar; }
    CardStyle card() const { return m_theme.card; }
    ButtonStyle filledButton() const { return m_theme.filledButton; }
    ButtonStyle outlinedButton() const { return m_theme.outlinedButton; }
    ButtonStyle textButton() const { return m_theme.textButton; }
    InputStyle input() const { return m_theme.input; }
    NoticeBarStyle noticeBar() const { return m_theme.noticeBar; }
    DialogStyle dialog() const { return m_theme.dialog; }
    SheetStyle bottomSheet() const { return m_theme.bottomSheet; }
    DividerStyle divider() const { return m_theme.divider; }

    // Sets the theme mode of the current registry; nothing happens while there is none.
    void setThemeMode(ThemeMode mode);
    // The till screen's switch: from dark to light, from light or system to dark.
    Q_INVOKABLE void toggle();

signals:
    void themeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static TextTheme textTheme(const TavriloTokens &tokens);
    static InputBorder border(const QColor &color, qreal width = 1);

    void bind(Registry *registry);
    void rebuild();
    Brightness brightness() const;

    QPointer<Registry> m_registry;
    // Owns the listeners on the bound registry; replaced on every bind so old ones fall silent.
    std::unique_ptr<QObject> m_binding;
    ThemeData m_theme;
};
