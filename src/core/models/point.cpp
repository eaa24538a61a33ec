/*
 * Makes a point from text: north, east and height each go through parse_number, and a text that
 * does not convert throws with the field's name and the text, so no half-filled point comes back.
 */
#include "core/models/point.h"

#include "core/support/numbers.h"

#include <stdexcept>

namespace {
double convert(const QString& text, const char* field) {
    const auto value = parse_number(text);
    if (!value)
        throw std::invalid_argument(std::string("could not convert ") + field + " to float: '" +
                                    text.toStdString() + "'");
    return *value;
}
}  // namespace

PointPtr make_point_from_text(const QString& name, const QString& north, const QString& east,
                              const QString& height, const QString& annotation) {
    // C++ does not fix the order in which arguments are evaluated, so with two bad texts the
    // message may name either field.
    return make_point(name, convert(north, "north"), convert(east, "east"),
                      convert(height, "height"), annotation);
}
