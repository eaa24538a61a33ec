/*
 * Translates toolbar keys through two constant tables, each row holding a key with its Russian,
 * English and Chinese wording. text and tooltip differ only in the table they hand to look_up,
 * which scans it from the top and lets choose_translation pick one of the three columns. A key
 * without a row comes back unchanged, so a forgotten row shows up as untranslated text and not as
 * a failure.
 */
#include "gui/toolbar/toolbar_texts.h"

#include "core/support/language.h"

namespace toolbar_texts {

namespace {

// The column order is key, ru, en, zh, and rows are filled by position, so swapped columns would
// still compile. The wordings are read as UTF-8 but the key as Latin-1, so a key has to be plain
// ASCII to match.
struct Entry {
    const char* key;
    const char* ru;
    const char* en;
    const char* zh;
};

const Entry kTexts[] = {
    {"New", "Новый", "New", "新的"},
    {"Open", "Открыть", "Open", "打開"},
    {"Save", "Сохранить", "Save", "保存"},
    {"Import TXT", "Загрузить TXT", "Import TXT", "導入 TXT"},
    {"Import DXF", "Загрузить DXF", "Import DXF", "導入 DXF"},
    {"New Point", "Новая точка", "New Point", "新點"},
    {"Edit Point Height", "Изменить высоту точки", "Edit Point Height", "編輯點高程"},
    {"Auto Contour", "Автоконтур", "Auto Contour", "自動等高線"},
    {"Structural Line", "Структурная линия", "Structural Line", "結構線"},
    {"Create TIN", "Создать TIN", "Create TIN", "創建 TIN"},
    {"Edit TIN Edge", "Изменить ребро TIN", "Edit TIN Edge", "編輯 TIN 邊"},
    {"Zoom Window", "Показать в рамке", "Zoom Window", "框選縮放"},
    {"Forest", "Лес", "Forest", "森林"},
    {"Grass", "Трава", "Grass", "草地"},
    {"Bushes", "Кусты", "Bushes", "灌木"},
    {"Cliff", "Обрыв", "Cliff", "懸崖"},
    {"Slope", "Откос", "Slope", "坡面"},
    {"Undo", "Отменить", "Undo", "撤銷"},
    {"Redo", "Повторить", "Redo", "重做"},
    {"Zoom In", "Увеличить", "Zoom In", "放大"},
    {"Zoom Out", "Уменьшить", "Zoom Out", "縮小"},
    {"Fit View", "Показать всё", "Fit View", "適配視圖"},
    {"Language", "Язык", "Language", "語言"},
    {"Theme", "Тема", "Theme", "主題"},
};

// A key need not equal its English text: "Zoom window selection" is shown as "Zoom to window
// selection". The en column can be reworded freely, but a key must stay as the caller passes it.
const Entry kTooltips[] = {
    {"Create a new file", "Создать новый файл", "Create a new file", "新建文件"},
    {"Open an existing file", "Открыть существующий файл", "Open an existing file", "打開現有文件"},
    {"Save the current file", "Сохранить текущий файл", "Save the current file", "保存當前文件"},
    {"Import data from TXT file", "Импорт данных из TXT", "Import data from TXT file", "從 TXT 導入數據"},
    {"Import data from DXF file", "Импорт данных из DXF", "Import data from DXF file", "從 DXF 導入數據"},
    {"Create a new point", "Создать новую точку", "Create a new point", "創建新點"},
    {"Edit the height of a point", "Изменить высоту точки", "Edit the height of a point", "編輯點高程"},
    {"Create contour automatically", "Создать контур автоматически", "Create contour automatically",
     "自動創建等高線"},
    {"Create a structural line", "Создать структурную линию", "Create a structural line", "創建結構線"},
    {"Create a TIN surface", "Построить TIN-поверхность", "Create a TIN surface", "創建 TIN 表面"},
    {"Edit TIN edge", "Изменить ребро TIN", "Edit TIN edge", "編輯 TIN 邊"},
    {"Zoom window selection", "Показать область в рамке", "Zoom to window selection", "框選縮放"},
    {"Add forest symbol", "Добавить знак леса", "Add forest symbol", "添加森林符號"},
    {"Add grass symbol", "Добавить знак травы", "Add grass symbol", "添加草地符號"},
    {"Add bushes symbol", "Добавить знак кустов", "Add bushes symbol", "添加灌木符號"},
    {"Add cliff symbol", "Добавить знак обрыва", "Add cliff symbol", "添加懸崖符號"},
    {"Add slope symbol", "Добавить знак откоса", "Add slope symbol", "添加坡面符號"},
    {"Undo the last action", "Отменить последнее действие", "Undo the last action", "撤銷上一步"},
    {"Redo the last action", "Повторить действие", "Redo the last action", "重做上一步"},
    {"Increase zoom level", "Увеличить масштаб", "Increase zoom level", "放大視圖"},
    {"Decrease zoom level", "Уменьшить масштаб", "Decrease zoom level", "縮小視圖"},
    {"Fit view to screen", "Показать всё", "Fit view to screen", "適配到視窗"},
    {"Change language", "Изменить язык", "Change language", "更改語言"},
    {"Toggle light/dark theme", "Переключить тему", "Toggle light/dark theme", "切換主題"},
};

// N is deduced from the array, so both tables share this loop and a new row needs no length
// changed anywhere.
template <std::size_t N>
QString look_up(const Entry (&table)[N], const QString& language, const QString& key) {
    // The comparison is exact and case-sensitive, and the first match wins. "Undo" in kTexts hands
    // "Отменить", "Undo" and "撤銷" to choose_translation; "undo" matches no row.
    for (const Entry& e : table)
        if (key == QLatin1String(e.key))
            return choose_translation(language, QString::fromUtf8(e.ru), QString::fromUtf8(e.en),
                                      QString::fromUtf8(e.zh));
    return key;
}

}  // namespace

QString text(const QString& language, const QString& key) { return look_up(kTexts, language, key); }

// Tooltip keys are separate from button keys: "Undo" has no row in kTooltips and would come back
// as it is, while "Undo the last action" is found.
QString tooltip(const QString& language, const QString& key) {
    return look_up(kTooltips, language, key);
}

}  // namespace toolbar_texts
