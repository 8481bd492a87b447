/*
 * Builds a Category from parsed JSON, reading the image and department as optional values.
 */
#include "data/models/category.h"

Category Category::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a category");
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .imageUrl = f.optionalText("image_url"),
        .departmentId = f.optionalId("department_id"),
    };
}
