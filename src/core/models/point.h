#pragma once

#include <QString>
#include <memory>

// A survey point. Two points are the same point only when they are the same object.
struct Point {
    QString name;
    double north = 0.0;
    double east = 0.0;
    double height = 0.0;
    QString annotation;

    Point() = default;
    Point(QString name_, double north_, double east_, double height_, QString annotation_ = {})
        : name(std::move(name_)), north(north_), east(east_), height(height_),
          annotation(std::move(annotation_)) {}
};

using PointPtr = std::shared_ptr<Point>;

inline PointPtr make_point(QString name, double north, double east, double height,
                           QString annotation = {}) {
    return std::make_shared<Point>(std::move(name), north, east, height, std::move(annotation));
}

// Builds a point from values that may be text (a hand-edited project file keeps
// numbers as text). Throws std::invalid_argument when a value does not convert.
PointPtr make_point_from_text(const QString& name, const QString& north, const QString& east,
                              const QString& height, const QString& annotation = {});
