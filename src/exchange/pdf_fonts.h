#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The TrueType fonts of the PDF labels, found by file name and registered once per run.
namespace pdf_fonts {

// The folders searched, in order: the program's folder, its "fonts" folder, then the
// system's font folders. All but the first are searched with their sub-folders.
struct FontFolder {
    QString path;
    bool recursive = true;
};
std::vector<FontFolder> standard_folders();

// The first file called file_name (compared without regard to case) in the folders, in
// their order; empty when there is none.
QString find_font_file(const QString& file_name, const std::vector<FontFolder>& folders);

// The families of the label font, primary first: the first of "ARIALN.TTF", "Arial.ttf"
// and "DejaVuSans.ttf" that loads, then "wqy-microhei.ttc" for Chinese glyphs. When none
// of the three loads, the primary is the system's default sans-serif family (the PDF
// embeds whatever font is drawn, so there is no unembedded standard font to fall back on).
struct LabelFonts {
    QStringList families;
    QString primary_file;  // the file the primary family came from; empty for the default
};
const LabelFonts& label_fonts();

}  // namespace pdf_fonts
