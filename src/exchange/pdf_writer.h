#pragma once

#include "core/models/project_document.h"

#include <QPointF>
#include <QString>

// The visible plan on one A4 portrait page of vector PDF: boundaries, contours, TIN,
// structural lines, points with labels, grid, hachure and area symbols, each drawn only
// while its View toggle is on. Fonts are embedded, so Cyrillic and Chinese labels stay
// selectable text.
namespace pdf_export {

// The page in points (A4) and the margin that the drawing's lower-left corner sits on.
constexpr double kPageWidth = 595.2756;
constexpr double kPageHeight = 841.8898;
constexpr double kMargin = 36.0;

// The mapping from survey metres to page points (y upwards from the page's lower edge):
// the bounding box of every point and boundary vertex (0 to 100 m when there is none),
// each span at least 1 m, scaled to fit within the margins.
struct PageFit {
    double min_east = 0.0;
    double min_north = 0.0;
    double f = 1.0;  // points per metre

    QPointF to_page(double east, double north) const {
        return {kMargin + (east - min_east) * f, kMargin + (north - min_north) * f};
    }
};
PageFit fit_page(const ProjectDocument& doc);

// The label font size in points and the label offset t in metres for a scale text
// (1000 when it does not parse): max(4, 4 x d / 1000 x 2.83465) pt and d / 1000 m
// (1 m at scale 0).
struct LabelStyle {
    double font_pt = 0.0;
    double offset_m = 0.0;
};
LabelStyle label_style(const QString& survey_scale);

// What the page left out that the user should know of.
struct PdfResult {
    int refused_areas = 0;  // areas drawn as outlines only: their pattern was too large
};

// Draws the page and writes it to path through a QSaveFile: an existing file is replaced
// only when the page was written whole. Throws std::runtime_error with a readable reason.
PdfResult write_pdf(const QString& path, const ProjectDocument& doc, const ViewToggles& toggles);

}  // namespace pdf_export
