/*
 * Puts a product into the cart, either directly or by way of the options sheet. addToCart reads
 * the cart and menu from the registry, lets addDirectly choose the route, and only on the sheet
 * route builds a controller and waits. showOptionsSheet takes charge of that controller: it
 * deletes it when no sheet can be made and otherwise parents it to the sheet, so callers must not
 * delete it themselves.
 */
#include "features/menu_browser/add_to_cart.h"

#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/menu_browser/half_partners.h"
#include "features/menu_browser/options_sheet_controller.h"
#include "screen_kit/notices/notice_messenger.h"
#include "screen_kit/qml_module.h"
#include "screen_kit/sheet_end.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

AddRoute addDirectly(CartController &cart, const std::shared_ptr<const Menu> &menu,
                     const std::shared_ptr<const Product> &product, const std::optional<Variant> &variant) {
    if (product->variants.empty()) return AddRoute::refused;
    // A variant passed in wins over onlyVariant(); when both are empty the cashier has to pick
    // one, hence the sheet.
    const std::optional<Variant> effective = variant ? variant : product->onlyVariant();
    if (!effective) return AddRoute::sheet;
    // The null test must come first, since the menu is dereferenced right after it.
    const bool partnered = menu && !half_partners::halfPartners(*menu, *product, &*effective).empty();
    if (!product->groupsFor(&*effective).empty() || !product->dealChoices().empty() || partnered)
        return AddRoute::sheet;
    cart.add(product, *effective);
    return AddRoute::added;
}

QCoro::Task<bool> addToCart(QQuickItem *context, Registry &registry, std::shared_ptr<const Product> product,
                            std::optional<Variant> variant) {
    CartController &cart = registry.read(cartProvider);
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    switch (addDirectly(cart, menu, product, variant)) {
    case AddRoute::added:
        co_return true;
    case AddRoute::refused:
        registry.read(noticeMessengerProvider).showNotice(noPriceMessage, NoticeTone::warning);
        co_return false;
    case AddRoute::sheet:
        break;
    }
    auto *controller =
        new OptionsSheetController(OptionsSheet(std::move(product), std::move(variant), menu), cart);
    co_return co_await showOptionsSheet(context, controller, &registry.read(menuProvider));
}

QCoro::Task<bool> showOptionsSheet(QQuickItem *context, OptionsSheetController *controller,
                                   MenuHolder *menu) {
    // Turns null if the controller is destroyed during the wait below, which happens when the
    // sheet owning it goes.
    QPointer<OptionsSheetController> held(controller);
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) {
        delete controller;
        co_return false;
    }
    QQmlComponent component(engine, qmlModuleUrl(QStringLiteral("features/menu_browser/OptionsSheet.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue(controller)},
         {QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())}},
        qmlContext(context));
    if (!made) {
        qWarning("the options sheet could not be made: %s", qPrintable(component.errorString()));
        delete controller;
        co_return false;
    }
    QPointer<QObject> sheet(made);
    sheet->setParent(context->window()->contentItem());
    // The sheet owns its controller: both go together, whoever takes the sheet away.
    controller->setParent(made);
    // The controller is the connection's context, so the connection ends with it and the lambda
    // cannot run on a dead pointer.
    if (menu)
        QObject::connect(menu, &MenuHolder::changed, controller, [controller, menu] {
            if (menu->value() && menu->value() != controller->sheet().menu())
                controller->setMenu(menu->value());
        });
    co_await openUntilEnded(made);
    // Read before the sheet is released; a controller that is already gone counts as not added.
    const bool added = held && held->wasAdded();
    if (sheet) sheet->deleteLater();
    co_return added;
}
