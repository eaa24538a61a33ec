#pragma once

#include <QColor>

// The colours of the canvas's data layers and cursor in one theme.
struct ThemeColors {
    QColor background;
    QColor tin;
    QColor structural_line;
    QColor structural_selected;
    QColor generated_point;
    QColor point;             // survey points and their labels
    QColor grid;
    QColor area_symbol;       // area outlines and patterns
    QColor cursor;            // drawn cross and square
    QColor boundary;          // completed surface boundaries (same in both themes)
    QColor contour_thin;      // same in both themes
    QColor contour_thick;     // same in both themes
    QColor struct_line_preview;
    QColor delete_rect_outline;
    QColor arrow_fill;
    QColor arrow_outline;
};

inline ThemeColors theme_colors(bool dark) {
    ThemeColors c;
    c.background = dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
    c.tin = dark ? QColor(173, 216, 230) : QColor(100, 149, 237);
    c.structural_line = dark ? QColor(255, 105, 180) : QColor(255, 0, 255);
    c.structural_selected = QColor(255, 140, 0);
    c.generated_point = dark ? QColor(255, 255, 150) : QColor(255, 255, 0);
    c.point = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    c.grid = dark ? QColor(144, 238, 144) : QColor(46, 125, 50);
    c.area_symbol = dark ? QColor(200, 200, 200) : QColor(0, 0, 0);
    c.cursor = dark ? QColor(255, 255, 0) : QColor(0, 200, 0);
    c.boundary = QColor(255, 0, 255);
    c.contour_thin = QColor(160, 100, 40);
    c.contour_thick = QColor(120, 72, 0);
    c.struct_line_preview = dark ? QColor(255, 105, 180) : QColor(255, 0, 255);
    c.delete_rect_outline = dark ? QColor(255, 255, 0) : QColor(0, 200, 0);
    c.arrow_fill = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    c.arrow_outline = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
    return c;
}
