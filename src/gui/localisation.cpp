/*
 * Picks texts by a language value that the caller passes with each call. No current language is
 * kept here, so after a change the texts on screen have to be fetched and set again. tr leaves the
 * choice to choose_translation, and pick does the same for literals held as UTF-8 bytes, which
 * serves the coordinate prefixes and the width sample. The menu table is plain data: the window
 * walks it, finds each menu or entry by its field name and converts the texts itself.
 */
#include "gui/localisation.h"

#include "core/support/language.h"

namespace localisation {

namespace {

// Only an empty value is replaced; a value outside the cycle passes through unchanged and is dealt
// with in next_language.
QString or_russian(const QString& language) { return language.isEmpty() ? kRussian : language; }

// Filled by position from braces, so the order Russian, English, Chinese must be kept: two swapped
// texts still compile but show in the wrong language. The pointers refer to string literals and
// are not freed.
struct Triple {
    const char* ru;
    const char* en;
    const char* zh;
};

// The bytes are decoded as UTF-8, so the compiler must store these literals in that encoding, or
// the Cyrillic and Chinese texts come out garbled.
QString pick(const QString& language, const Triple& t) {
    return tr(language, QString::fromUtf8(t.ru), QString::fromUtf8(t.en), QString::fromUtf8(t.zh));
}

}  // namespace

QString tr(const QString& language, const QString& ru, const QString& en, const QString& zh) {
    return choose_translation(language, ru, en, zh);
}

QString lang_code(const QString& language) { return language_code(language); }

// The prefixes end in the colon without a space; the status bar code adds the space before the
// number.
std::pair<QString, QString> coord_prefixes(const QString& language) {
    return {pick(language, {"Север:", "North:", "北:"}),
            pick(language, {"Восток:", "East:", "東:"})};
}

// Seven digits before the point and three after it, as the readout shows three decimals. The
// prefixes repeat those of coord_prefixes, so a change there has to be made here too, or the label
// is sized for the wrong text.
QString east_label_sample(const QString& language) {
    return pick(language, {"Восток: 9999999.999", "East: 9999999.999", "東: 9999999.999"});
}

QString next_language(const QString& language) {
    const QString current = or_russian(language);
    const QString cycle[] = {kRussian, kEnglish, kChinese};
    // Stays 0 when nothing matches, so an unknown value is treated as Russian and the next
    // language is English.
    int place = 0;
    for (int i = 0; i < 3; ++i)
        if (cycle[i] == current)
            place = i;
    // The remainder wraps the end round to the start: Chinese is at place 2, and (2 + 1) % 3 = 0
    // gives Russian. A fourth language needs the 3 changed both here and in the loop.
    return cycle[(place + 1) % 3];
}

// A row takes effect only if its field equals the name under which the window keeps the menu or
// entry; a name that is not found is skipped silently and the old text stays. One field may have
// several rows of different kinds, as edit_edge_action has for its text and its status tip.
const std::vector<MenuText>& menu_texts() {
    using M = MenuText;
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference.
    static const std::vector<MenuText> table = {
        {M::MenuTitle, "file_menu", "Файл", "File", "文件"},
        {M::EntryText, "new_action", "Новый", "New", "新建"},
        {M::EntryText, "open_action", "Открыть", "Open", "打開"},
        {M::EntryText, "close_action", "Закрыть проект", "Close Project", "關閉項目"},
        {M::EntryText, "save_action", "Сохранить", "Save", "保存"},
        {M::EntryText, "save_as_action", "Сохранить как", "Save As", "另存為"},
        {M::EntryText, "save_dxf_action", "Сохранить DXF", "Save DXF", "保存 DXF"},
        {M::EntryText, "export_action", "Экспорт в ...", "Export...", "導出..."},
        {M::EntryText, "properties_action", "Свойства проекта", "Project properties", "項目屬性"},
        {M::EntryText, "settings_action", "Настройки", "Settings", "設置"},
        {M::EntryText, "exit_action", "Выход", "Exit", "退出"},
        {M::MenuTitle, "points_menu", "Точки", "Points", "點"},
        {M::EntryText, "load_txt_action", "Загрузить из txt", "Load from txt", "從 txt 載入"},
        {M::EntryText, "load_dxf_action", "Загрузить из dxf", "Load from dxf", "從 dxf 載入"},
        {M::EntryText, "load_geojson_action", "Загрузить из GeoJSON", "Load from GeoJSON",
         "從 GeoJSON 載入"},
        {M::EntryText, "create_point_action", "Создать новую точку", "Create new point", "創建新點"},
        {M::EntryText, "delete_point_action", "Удалить точку", "Delete point", "刪除點"},
        {M::EntryText, "edit_height_action", "Изменить высоту", "Edit height", "修改高程"},
        {M::PointsEntryByText, "", "Удалить в контуре", "Delete in contour", "在框內刪除"},
        {M::MenuTitle, "surface_menu", "Поверхность", "Surface", "表面"},
        {M::EntryText, "create_structural_action", "Создать структурную линию",
         "Create structural line", "創建結構線"},
        {M::EntryText, "delete_structural_action", "Удалить структурную линию",
         "Delete structural line", "刪除結構線"},
        {M::EntryText, "create_contour_manual_action", "Создать контур поверхности вручную",
         "Create boundary manually", "手動創建邊界"},
        {M::EntryText, "create_contour_auto_action", "Создать контур поверхности автоматически",
         "Create boundary automatically", "自動創建邊界"},
        {M::EntryText, "delete_contour_action", "Удалить контур", "Delete boundary", "刪除邊界"},
        {M::EntryText, "build_tin_action", "Построить/Перестроить TIN-поверхность",
         "Build/Rebuild TIN surface", "構建/重建 TIN 表面"},
        {M::EntryText, "delete_tin_action", "Удалить TIN", "Delete TIN", "刪除 TIN"},
        {M::EntryText, "edit_edge_action", "Изменить ребро", "Edit edge", "編輯邊"},
        {M::StatusTip, "edit_edge_action",
         "Изменить диагональ между двумя смежными треугольниками (Ctrl+E)",
         "Change diagonal between two adjacent triangles (Ctrl+E)",
         "在相鄰三角形之間更改對角線 (Ctrl+E)"},
        {M::MenuTitle, "map_menu", "Карта", "Map", "地圖"},
        {M::EntryText, "zoom_in_action", "Увеличить вид", "Zoom in", "放大"},
        {M::EntryText, "zoom_out_action", "Уменьшить вид", "Zoom out", "縮小"},
        {M::EntryText, "zoom_window_action", "Показать в рамке", "Zoom window", "框選縮放"},
        {M::EntryText, "fit_view_action_menu", "Показать всё", "Fit view", "適配視圖"},
        {M::MenuTitle, "view_menu", "Вид", "View", "視圖"},
        {M::EntryText, "action_points", "Точки", "Points", "點"},
        {M::EntryText, "action_point_name", "Имя точки", "Point name", "點名"},
        {M::EntryText, "action_point_height", "Высотные отметки", "Elevations", "高程"},
        {M::EntryText, "action_point_desc", "Описание точки", "Point description", "點描述"},
        {M::EntryText, "action_structure_lines", "Структурные линии", "Structural lines", "結構線"},
        {M::EntryText, "action_surface_contours", "Контуры поверхности", "Boundary", "邊界"},
        {M::EntryText, "action_tin_surface", "TIN-поверхность", "TIN surface", "TIN 表面"},
        {M::EntryText, "action_contours", "Горизонтали", "Contours", "等高線"},
        {M::EntryText, "action_symbols", "Условные знаки", "Symbols", "符號"},
        {M::EntryText, "action_grid", "Сетка", "Grid", "網格"},
        {M::MenuTitle, "about_menu", "О программе", "About", "關於"},
        {M::EntryText, "about_desc_action", "Описание", "Description", "說明"},
        {M::EntryText, "about_help_action", "Справка", "Help", "幫助"},
        {M::MenuTitle, "symbols_menu", "Условные знаки", "Symbols", "符號"},
        {M::EntryText, "forest_action", "Лес", "Forest", "森林"},
        {M::EntryText, "grass_action", "Трава", "Grass", "草地"},
        {M::EntryText, "bushes_action", "Кусты", "Bushes", "灌木"},
        {M::EntryText, "lawn_action", "Газон", "Lawn", "草坪"},
        {M::EntryText, "cliff_action", "Обрыв", "Cliff", "懸崖"},
        {M::EntryText, "rock_action", "Скала", "Rock", "岩石"},
        {M::EntryText, "slope_unfort_action", "Откос неукрепленный", "Unfortified slope", "未加固坡"},
        {M::EntryText, "slope_fort_action", "Откос укрепленный", "Fortified slope", "已加固坡"},
        {M::EntryText, "stones_action", "Камни", "Stones", "石頭"},
        {M::EntryText, "delete_symbol_action", "Удалить условный знак", "Delete symbol", "刪除符號"},
    };
    return table;
}

}  // namespace localisation
