/*
 * Brings recorded command names, whether Russian, English or Chinese, into the current language by
 * exact lookup in two constant tables, with prefix rules added for the Undo entry. The title table
 * matches any of a row's three texts; the phrase table matches only a Russian key. The Undo name
 * passes the prefix rules, then the titles, then the phrases, so each step sees what the one
 * before produced, while the Repeat entry uses the titles alone. A name that no rule knows passes
 * through unchanged, and no state is kept between calls.
 */
#include "core/support/command_names.h"

#include "core/support/language.h"

namespace command_names {

namespace {

// One text in three languages, held as pointers to UTF-8 literals, so the tables are plain
// constants and a QString is built only when a row is compared or read.
struct Triple {
    const char* ru;
    const char* en;
    const char* zh;

    QString in(const QString& language) const {
        return choose_translation(language, QString::fromUtf8(ru), QString::fromUtf8(en),
                                  QString::fromUtf8(zh));
    }
    // The comparison is exact and case-sensitive: "Zoom in" finds its row, "zoom in" does not.
    bool has(const QString& name) const {
        return name == QString::fromUtf8(ru) || name == QString::fromUtf8(en) ||
               name == QString::fromUtf8(zh);
    }
};

struct CommandPhrase {
    const char* key;
    Triple phrase;
};

// Keyed by the Russian command name; the fortified slopes appear with "ё" and with "е"
// because command names are written both ways.
const CommandPhrase kCommandPhrases[] = {
    {"Масштабирование", {"масштабировать", "zoom", "縮放"}},
    {"Панорамирование", {"панорамировать", "pan", "平移"}},
    {"Увеличить вид", {"увеличить", "zoom in", "放大"}},
    {"Уменьшить вид", {"уменьшить", "zoom out", "縮小"}},
    {"Показать в рамке", {"показать в рамке", "zoom window", "框選縮放"}},
    {"Показать всё", {"показать всё", "fit view", "適配視圖"}},
    {"Построить/Перестроить TIN-поверхность",
     {"построить/перестроить TIN-поверхность", "build/rebuild TIN surface", "構建/重建 TIN 表面"}},
    {"Создать контур поверхности",
     {"создать контур поверхности", "create surface contour", "創建表面等高線"}},
    {"Удалить условный знак", {"удалить условный знак", "delete symbol", "刪除符號"}},
    {"Изменить ребро", {"изменить ребро", "edit edge", "修改邊"}},
    {"Создать обрыв", {"создать обрыв", "create cliff", "創建懸崖"}},
    {"Удалить обрыв", {"удалить обрыв", "delete cliff", "刪除懸崖"}},
    {"Создать скалу", {"создать скалу", "create rock", "創建岩石"}},
    {"Удалить скалу", {"удалить скалу", "delete rock", "刪除岩石"}},
    {"Создать откос", {"создать откос", "create slope", "創建坡面"}},
    {"Удалить откос", {"удалить откос", "delete slope", "刪除坡面"}},
    {"Создать откос укреплённый",
     {"создать откос укреплённый", "create fortified slope", "創建加固坡面"}},
    {"Создать откос укрепленный",
     {"создать откос укрепленный", "create fortified slope", "創建加固坡面"}},
    {"Удалить откос укреплённый",
     {"удалить откос укреплённый", "delete fortified slope", "刪除加固坡面"}},
    {"Удалить откос укрепленный",
     {"удалить откос укрепленный", "delete fortified slope", "刪除加固坡面"}},
};

// Rows that the Undo entry's prefix rules name.
const Triple kCreatePoint{"Создать новую точку", "Create new point", "創建新點"};
// These rows are copied by value into kNameTable, so they must stay defined above it; a changed
// text then reaches both the prefix rules and the table.
const Triple kDeletePoint{"Удалить точку", "Delete point", "刪除點"};
const Triple kManualBoundary{"Создать контур вручную", "Create boundary manually", "手動創建邊界"};
const Triple kAutomaticBoundary{"Создать контур поверхности автоматически",
                                "Create boundary automatically", "自動創建邊界"};
const Triple kDeleteBoundary{"Удалить контур", "Delete boundary", "刪除邊界"};
const Triple kDeletePointsInContour{"Удалить точки в контуре", "Delete points in contour",
                                    "在框內刪除點"};
const Triple kDeleteTin{"Удалить TIN", "Delete TIN", "刪除 TIN"};

// The search stops at the first match, so a text that appeared in two rows would take its
// translation from the upper one.
const Triple kNameTable[] = {
    kCreatePoint,
    kDeletePoint,
    {"Изменить высоту", "Edit height", "修改高程"},
    {"Увеличить вид", "Zoom in", "放大"},
    {"Уменьшить вид", "Zoom out", "縮小"},
    {"Показать в рамке", "Zoom window", "框選縮放"},
    {"Показать всё", "Fit view", "適配視圖"},
    {"Создать структурную линию", "Create structural line", "創建結構線"},
    kManualBoundary,
    {"Создать контур поверхности", "Create boundary", "創建邊界"},
    kAutomaticBoundary,
    kDeleteBoundary,
    kDeletePointsInContour,
    {"Удалить структурную линию", "Delete structural line", "刪除結構線"},
    {"Изменить ребро", "Edit edge", "編輯邊"},
    {"Лес", "Forest", "森林"},
    {"Трава", "Grass", "草地"},
    {"Кусты", "Bushes", "灌木"},
    {"Газон", "Lawn", "草坪"},
    {"Камни", "Stones", "石頭"},
    {"Обрыв", "Cliff", "懸崖"},
    {"Скала", "Rock", "岩石"},
    {"Откос неукрепленный", "Unfortified slope", "未加固坡"},
    {"Откос укрепленный", "Fortified slope", "已加固坡"},
    {"Построить/Перестроить TIN-поверхность", "Build/Rebuild TIN surface", "構建/重建 TIN 表面"},
    kDeleteTin,
    {"Удалить условный знак", "Delete symbol", "刪除符號"},
};

// Puts the name in place of "{}" in the translated pattern. The inserted name is not scanned
// again, so braces inside it stay as they are.
QString with_name(const QString& language, const Triple& pattern, const QString& name) {
    return pattern.in(language).replace(QStringLiteral("{}"), name);
}

}  // namespace

QString localize_command_name(const QString& language, const std::optional<QString>& name) {
    // No value becomes the empty text, which equals no key and so comes back empty.
    const QString key = name.value_or(QString());
    for (const CommandPhrase& entry : kCommandPhrases)
        if (key == QString::fromUtf8(entry.key))
            return entry.phrase.in(language);
    return key;
}

// Since a row matches in any of its languages, a name recorded in English still turns Russian
// after a language switch: "Delete point" becomes "Удалить точку".
QString display_name(const QString& language, const QString& name) {
    for (const Triple& row : kNameTable)
        if (row.has(name))
            return row.in(language);
    return name;
}

QString undo_name(const QString& language, const QString& top_name, const QString& last_command_name) {
    QString name = top_name;
    const QString remove = QStringLiteral("Удалить ");
    // The trailing space demands something after the words, so "Создать точку 12" is reduced to
    // the general title and loses its number. The result does not begin with "Удалить" in any
    // language, so the deletion rules below leave it alone.
    if (name.startsWith(QStringLiteral("Создать точку ")))
        name = kCreatePoint.in(language);
    // The order matters: "Удалить 5 точек в контуре" also contains "контур", so the test for
    // points in a contour must come before the one for a boundary, or it would read as a deleted
    // boundary.
    if (name.startsWith(QStringLiteral("Удалить TIN")))
        name = kDeleteTin.in(language);
    else if (name.startsWith(remove) && name.contains(QStringLiteral("выбранных точ")))
        name = kDeletePoint.in(language);
    else if (name.startsWith(remove) && name.contains(QStringLiteral("точек в контуре")))
        name = kDeletePointsInContour.in(language);
    else if (name.startsWith(remove) && name.contains(QStringLiteral("контур")))
        name = kDeleteBoundary.in(language);
    // The recorded text is the same for a boundary made by hand and one made automatically, so
    // only the last command can tell them apart. If it matches neither, the name stays and the
    // title table gives the general "Create boundary".
    if (name == QStringLiteral("Создать контур поверхности")) {
        if (kManualBoundary.has(last_command_name))
            name = kManualBoundary.in(language);
        else if (kAutomaticBoundary.has(last_command_name))
            name = kAutomaticBoundary.in(language);
    }
    // Phrase keys are Russian, so a title already translated passes the second lookup unchanged:
    // "Увеличить вид" gives "Zoom in" in English but "увеличить" in Russian. A name without a
    // title row, such as "Создать откос", reaches the phrases as recorded and gives "create
    // slope".
    return localize_command_name(language, display_name(language, name));
}

QString repeat_entry_text(const QString& language, const QString& last_command_name) {
    const Triple pattern{"Повторить: {}", "Repeat: {}", "重做：{}"};
    if (last_command_name.isEmpty())
        return with_name(language, pattern, QStringLiteral("-"));
    return with_name(language, pattern, display_name(language, last_command_name));
}

QString undo_entry_text(const QString& language, const std::optional<QString>& top_name,
                        const QString& last_command_name) {
    const Triple pattern{"Отменить: {}", "Undo: {}", "撤銷：{}"};
    // An empty stack shows "-" even when a last command is known.
    if (!top_name)
        return with_name(language, pattern, QStringLiteral("-"));
    // A command on the stack without a name of its own borrows the last recorded one; only when
    // both are empty does the entry show "-".
    const QString name = top_name->isEmpty() ? last_command_name : *top_name;
    if (name.isEmpty())
        return with_name(language, pattern, QStringLiteral("-"));
    return with_name(language, pattern, undo_name(language, name, last_command_name));
}

}  // namespace command_names
