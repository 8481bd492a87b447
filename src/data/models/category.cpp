#include "data/models/category.h"

Category Category::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a category");
    return {
        .id = f.integer("id"),
        .name = f.text("name"),
        .imageUrl = f.optionalText("image_url"),
        .departmentId = f.optionalInteger("department_id"),
    };
}
