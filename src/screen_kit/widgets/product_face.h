#pragma once

// How a product presents itself on a tile or a row before its price: the letters that stand in for
// a missing picture, and the small tag that says a tap asks for more than the product.

#include "data/models/product.h"

#include <QString>

// The first user-perceived character of the first one or two words, upper-cased; "?" for a name
// with no word. An accented letter or an emoji counts as one character.
QString initialsOf(const QString &name);

enum class ProductTag { none, deal, options };

// A deal is tagged as one whatever else it has; a product with a choice to make (two or more
// variants, or any modifier group) is tagged as having options.
ProductTag productTagOf(const Product &product);
