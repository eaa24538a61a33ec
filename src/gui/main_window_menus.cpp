// The menu tree of the main window, its handlers, the View toggles and the About boxes.
#include "gui/main_window.h"

#include "core/support/app_info.h"

#include "canvas/drawing_widget.h"
#include "actions/dxf_export_handler.h"
#include "actions/export_handlers.h"
#include "actions/project_lifecycle.h"
#include "actions/surface_handlers.h"
#include "actions/point_import_handlers.h"
#include "gui/crash_hook.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

// The ten View toggles in menu order with their defaults.
struct ViewToggleField {
    // Key of the action: build_menus stores it under this name, and view_toggles and
    // set_view_toggles look it up again by the same name. It is read as Latin-1, so keep it plain
    // ASCII.
    const char* field;
    const char* text;  // the Russian text; re-set in the current language at the end of construction
    // Pointer to member: it picks one bool of whichever ViewToggles object is at hand, so a single
    // loop can read or write each flag as toggles.*member.
    bool ViewToggles::*member;
};

// Building the menu, reading the toggles and setting them all walk this table. A new row therefore
// gives a new toggle in all three places, while a flag of ViewToggles without a row has no menu
// entry and is never copied here.
const ViewToggleField kViewToggles[] = {
    {"action_points", "Точки", &ViewToggles::show_points},
    {"action_point_name", "Имя точки", &ViewToggles::show_point_names},
    {"action_point_height", "Высотные отметки", &ViewToggles::show_point_heights},
    {"action_point_desc", "Описание точки", &ViewToggles::show_point_descriptions},
    {"action_structure_lines", "Структурные линии", &ViewToggles::show_structure_lines},
    {"action_surface_contours", "Контуры поверхности", &ViewToggles::show_surface_contours},
    {"action_tin_surface", "TIN-поверхность", &ViewToggles::show_tin_surface},
    {"action_contours", "Горизонтали", &ViewToggles::show_contours},
    {"action_symbols", "Условные знаки", &ViewToggles::show_symbols},
    {"action_grid", "Сетка", &ViewToggles::show_grid},
};

}  // namespace

// Registers the menu under its field name as well as showing it. The name is what menu() is asked
// for later, for instance when the View menu is opened again.
QMenu* MainWindow::add_menu(const QString& field, const QString& title) {
    QMenu* m = menuBar()->addMenu(title);
    m->setObjectName(field);
    menus_.insert(field, m);
    return m;
}

// Creates one action, connects it and appends it to the menu, so the order of the calls is the
// order on screen. An empty handler leaves the action unconnected, which the Map entries rely on.
// An empty field leaves it out of actions_, so it cannot be found by name.
QAction* MainWindow::add_entry(QMenu* menu, const QString& field, const QString& text,
                               std::function<void()> handler) {
    // The window is the parent and owns the action; QMenu::addAction only lists it and takes no
    // ownership.
    QAction* a = new QAction(text, this);
    a->setObjectName(field);
    if (handler)
        connect(a, &QAction::triggered, this, crash_hook::guarded(std::move(handler)));
    menu->addAction(a);
    if (!field.isEmpty())
        actions_.insert(field, a);
    return a;
}

// Must run before connect_map_menu, view_toggles and set_view_toggles, since they look up the
// actions created here. The lambdas capture only the window and read ctx_ when an entry is
// clicked, not while the menu is being built. Changing a field name here means changing it
// wherever the action is looked up.
void MainWindow::build_menus() {
    // File
    QMenu* file = add_menu(QStringLiteral("file_menu"), QStringLiteral("Файл"));
    add_entry(file, QStringLiteral("new_action"), QStringLiteral("Новый"),
              [this] { new_project(*ctx_); });
    add_entry(file, QStringLiteral("open_action"), QStringLiteral("Открыть"),
              [this] { open_project(*ctx_); });
    add_entry(file, QStringLiteral("close_action"), QStringLiteral("Закрыть проект"),
              [this] { close_project(*ctx_); });
    file->addSeparator();
    add_entry(file, QStringLiteral("save_action"), QStringLiteral("Сохранить"),
              [this] { save_project(*ctx_); });
    add_entry(file, QStringLiteral("save_as_action"), QStringLiteral("Сохранить как"),
              [this] { save_project_as(*ctx_); });
    // Without an argument this is the window's own method, which passes ctx_ on to the free
    // function of the same name. The export entry below takes the same route.
    add_entry(file, QStringLiteral("save_dxf_action"), QStringLiteral("Сохранить DXF"),
              [this] { menu_file_save_dxf(); });
    file->addSeparator();
    add_entry(file, QStringLiteral("export_action"), QStringLiteral("Экспорт в ..."),
              [this] { menu_file_export(); });
    file->addSeparator();
    add_entry(file, QStringLiteral("properties_action"), QStringLiteral("Свойства проекта"),
              [this] { project_properties(); });
    add_entry(file, QStringLiteral("settings_action"), QStringLiteral("Настройки"),
              [this] { open_settings(); });
    file->addSeparator();
    add_entry(file, QStringLiteral("exit_action"), QStringLiteral("Выход"),
              [this] { exit_application(); });

    // Points
    QMenu* points = add_menu(QStringLiteral("points_menu"), QStringLiteral("Точки"));
    add_entry(points, QStringLiteral("load_txt_action"), QStringLiteral("Загрузить из txt"),
              [this] { load_points_from_txt(*ctx_); });
    add_entry(points, QStringLiteral("load_dxf_action"), QStringLiteral("Загрузить из dxf"),
              [this] { menu_points_load_dxf(*ctx_); });
    add_entry(points, QStringLiteral("load_geojson_action"), QStringLiteral("Загрузить из GeoJSON"),
              [this] { menu_points_load_geojson(*ctx_); });
    points->addSeparator();
    add_entry(points, QStringLiteral("create_point_action"), QStringLiteral("Создать новую точку"),
              [this] { menu_points_create_new(); });
    add_entry(points, QStringLiteral("delete_point_action"), QStringLiteral("Удалить точку"),
              [this] { menu_points_delete(); });
    add_entry(points, QStringLiteral("edit_height_action"), QStringLiteral("Изменить высоту"),
              [this] { menu_points_edit_height(); });
    // Kept in no field: the re-texting finds it by its text.
    add_entry(points, QString(), QStringLiteral("Удалить в контуре"),
              [this] { menu_points_delete_in_contour(); });

    // Surface
    QMenu* surface = add_menu(QStringLiteral("surface_menu"), QStringLiteral("Поверхность"));
    add_entry(surface, QStringLiteral("create_structural_action"),
              QStringLiteral("Создать структурную линию"),
              [this] { menu_surface_create_structural_line(); });
    add_entry(surface, QStringLiteral("delete_structural_action"),
              QStringLiteral("Удалить структурную линию"),
              [this] { menu_surface_delete_structural_line(); });
    surface->addSeparator();
    add_entry(surface, QStringLiteral("create_contour_manual_action"),
              QStringLiteral("Создать контур поверхности вручную"),
              [this] { menu_surface_create_contour_manual(); });
    add_entry(surface, QStringLiteral("create_contour_auto_action"),
              QStringLiteral("Создать контур поверхности автоматически"),
              [this] { menu_surface_create_contour_auto(*ctx_); });
    add_entry(surface, QStringLiteral("delete_contour_action"), QStringLiteral("Удалить контур"),
              [this] { menu_surface_delete_contour(); });
    surface->addSeparator();
    add_entry(surface, QStringLiteral("build_tin_action"),
              QStringLiteral("Построить/Перестроить TIN-поверхность"),
              [this] { menu_surface_build_tin(*ctx_); });
    add_entry(surface, QStringLiteral("delete_tin_action"), QStringLiteral("Удалить TIN"),
              [this] { menu_surface_delete_tin(); });
    surface->addSeparator();
    // The returned action is kept here because it needs a shortcut and a second home on the
    // window; the other Surface entries need neither.
    QAction* edit_edge = add_entry(surface, QStringLiteral("edit_edge_action"),
                                   QStringLiteral("Изменить ребро"),
                                   [this] { on_edit_edge_action_triggered(); });
    edit_edge->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    // The shortcut fires while the action's window is the active one. The menu and the window hold
    // the same QAction, so adding it twice does not make Ctrl+E ambiguous.
    edit_edge->setShortcutContext(Qt::WindowShortcut);
    // Also on the window itself, so Ctrl+E works whichever widget has the focus.
    addAction(edit_edge);

    // Symbols
    QMenu* symbols = add_menu(QStringLiteral("symbols_menu"), QStringLiteral("Условные знаки"));
    add_entry(symbols, QStringLiteral("forest_action"), QStringLiteral("Лес"),
              [this] { menu_symbols_forest(); });
    add_entry(symbols, QStringLiteral("grass_action"), QStringLiteral("Трава"),
              [this] { menu_symbols_grass(); });
    add_entry(symbols, QStringLiteral("bushes_action"), QStringLiteral("Кусты"),
              [this] { menu_symbols_bushes(); });
    add_entry(symbols, QStringLiteral("lawn_action"), QStringLiteral("Газон"),
              [this] { menu_symbols_lawn(); });
    symbols->addSeparator();
    add_entry(symbols, QStringLiteral("cliff_action"), QStringLiteral("Обрыв"),
              [this] { menu_symbols_cliff(); });
    add_entry(symbols, QStringLiteral("rock_action"), QStringLiteral("Скала"),
              [this] { menu_symbols_rock(); });
    add_entry(symbols, QStringLiteral("slope_unfort_action"), QStringLiteral("Откос неукрепленный"),
              [this] { menu_symbols_slope_unfortified(); });
    add_entry(symbols, QStringLiteral("slope_fort_action"), QStringLiteral("Откос укрепленный"),
              [this] { menu_symbols_slope_fortified(); });
    symbols->addSeparator();
    add_entry(symbols, QStringLiteral("stones_action"), QStringLiteral("Камни"),
              [this] { menu_symbols_stones(); });
    symbols->addSeparator();
    add_entry(symbols, QStringLiteral("delete_symbol_action"), QStringLiteral("Удалить условный знак"),
              [this] { menu_symbols_delete_symbol(); });

    // Map: connected in connect_map_menu once the canvas exists.
    QMenu* map = add_menu(QStringLiteral("map_menu"), QStringLiteral("Карта"));
    // The empty braces become an empty std::function, so add_entry makes no connection and a click
    // does nothing until connect_map_menu has run.
    add_entry(map, QStringLiteral("zoom_in_action"), QStringLiteral("Увеличить вид"), {});
    add_entry(map, QStringLiteral("zoom_out_action"), QStringLiteral("Уменьшить вид"), {});
    add_entry(map, QStringLiteral("zoom_window_action"), QStringLiteral("Показать в рамке"), {});
    add_entry(map, QStringLiteral("fit_view_action_menu"), QStringLiteral("Показать всё"), {});

    // View: ten checkable toggles; each click repaints every layer.
    // A change of a toggle's state, by a click or by a project file, asks for the menu to
    // be shown again, so that several toggles can be set in a row.
    QMenu* view = add_menu(QStringLiteral("view_menu"), QStringLiteral("Вид"));
    // The starting states come from ViewToggles itself; the table holds names and texts only, so a
    // default is changed in the struct.
    const ViewToggles defaults;
    for (const ViewToggleField& t : kViewToggles) {
        // Each toggle shares the same handler and does not say which one was clicked. The handler
        // hangs on triggered, which a user's click emits but setChecked does not.
        QAction* a = add_entry(view, QLatin1String(t.field), QString::fromUtf8(t.text),
                               [this] { on_view_changed(); });
        a->setCheckable(true);
        // Set before toggled is connected below. In the opposite order, each toggle that is on by
        // default would raise the reopen flag while the window is still being built.
        a->setChecked(defaults.*(t.member));
        // Unlike triggered, toggled is emitted for changes made by code too. On a click Qt emits
        // toggled first and triggered second, so the flag is already up when on_view_changed runs.
        connect(a, &QAction::toggled, this, [this](bool checked) { _schedule_reopen_view_menu(checked); });
    }
    connect(view, &QMenu::aboutToHide, this, [this] { _on_view_menu_about_to_hide(); });

    // About
    QMenu* about = add_menu(QStringLiteral("about_menu"), QStringLiteral("О программе"));
    add_entry(about, QStringLiteral("about_desc_action"), QStringLiteral("Описание"),
              [this] { show_about_description(); });
    add_entry(about, QStringLiteral("about_help_action"), QStringLiteral("Справка"),
              [this] { show_about_help(); });
}

// Completes the four Map entries that build_menus left unconnected. Call it once, after
// build_menus: a second call would add a second connection, and one click on zoom in would then
// zoom twice.
void MainWindow::connect_map_menu() {
    // The field names passed to hook must match those in build_menus letter for letter, because
    // the action is found by name.
    auto hook = [this](const char* field, std::function<void()> fn) {
        connect(action(QLatin1String(field)), &QAction::triggered, this,
                crash_hook::guarded(std::move(fn)));
    };
    // The lambda captures the window, not the canvas, so drawing_widget_ is read at each click. It
    // must be set by the time an entry can be clicked, as it is used here without a test.
    hook("zoom_in_action", [this] { drawing_widget_->zoom_in_view(); });
    hook("zoom_out_action", [this] { drawing_widget_->zoom_out_view(); });
    hook("zoom_window_action", [this] { menu_map_zoom_window(); });
    hook("fit_view_action_menu", [this] { drawing_widget_->fit_to_content(); });
}

// ---- View toggles ----------------------------------------------------------------------------

ViewToggles MainWindow::view_toggles() const {
    // Starts from the defaults, so a toggle whose action is not found keeps its default instead of
    // an undefined value.
    ViewToggles toggles;
    for (const ViewToggleField& t : kViewToggles)
        if (QAction* a = action(QLatin1String(t.field)))
            toggles.*(t.member) = a->isChecked();
    return toggles;
}

// Moves the check marks without repainting: setChecked emits toggled but not triggered, so
// on_view_changed does not run. Only real changes emit toggled. If the grid alone differs,
// action_grid raises the reopen flag once and the other nine rows emit nothing.
void MainWindow::set_view_toggles(const ViewToggles& toggles) {
    for (const ViewToggleField& t : kViewToggles)
        if (QAction* a = action(QLatin1String(t.field)))
            a->setChecked(toggles.*(t.member));
}

// Runs after a click on any View toggle: it repaints the canvas, if there is one, and then answers
// the request to show the menu again. If the repaint throws, the reopening is skipped and the flag
// stays up.
void MainWindow::on_view_changed() {
    try {
        if (drawing_widget_)
            drawing_widget_->refresh_view();
        if (_reopen_view_menu_flag) {
            // Lowered before the timer is queued, so one request leads to one reopening.
            _reopen_view_menu_flag = false;
            // A zero timeout runs the call once control is back in the event loop, after the
            // current click has been handled. With the window as context, Qt drops the call if the
            // window is destroyed first.
            QTimer::singleShot(0, this, [this] {
                // The lambda runs later, outside the enclosing try, so it needs its own. An
                // exception must not travel through Qt's event loop.
                try {
                    _reopen_view_menu();
                } catch (...) {
                }
            });
        }
    } catch (...) {
    }
}

// The new state is ignored, because switching a toggle off asks for the menu just as switching it
// on does. Only the flag is set here; on_view_changed or the next hiding of the menu acts on it.
void MainWindow::_schedule_reopen_view_menu(bool) { _reopen_view_menu_flag = true; }

// Takes up a request that on_view_changed has not consumed, such as one raised by
// set_view_toggles. With the flag down the menu just closes.
void MainWindow::_on_view_menu_about_to_hide() {
    try {
        if (_reopen_view_menu_flag) {
            _reopen_view_menu();
            _reopen_view_menu_flag = false;
        }
    } catch (...) {
    }
}

// Screen position of the lower left corner of the View title, where a menu normally drops down.
// The view menu must already exist, as its action is used without a test.
QPoint MainWindow::view_menu_position() const {
    QMenu* view = menu(QStringLiteral("view_menu"));
    const QRect title = menuBar()->actionGeometry(view->menuAction());
    // actionGeometry is relative to the menu bar, while popup expects screen coordinates. With the
    // bar's origin at (300, 200) on the screen and a title at x 120, y 0 and 22 high, bottomLeft
    // is (120, 21) and the result is (420, 221).
    return menuBar()->mapToGlobal(title.bottomLeft());
}

// Looks the menu up before asking for its position, because view_menu_position needs it to exist.
// popup returns at once, where exec would block until the menu closes.
void MainWindow::_reopen_view_menu() {
    if (QMenu* view = menu(QStringLiteral("view_menu")))
        view->popup(view_menu_position());
}

// ---- File menu -------------------------------------------------------------------------------

void MainWindow::project_properties() { edit_project_properties(); }

// The leading :: is needed: inside the class the plain name finds this method, which hides the
// free function and takes no argument.
void MainWindow::menu_file_save_dxf() { ::menu_file_save_dxf(*ctx_); }
void MainWindow::menu_file_export() {
    ::menu_file_export(*ctx_);
}

// ---- About -----------------------------------------------------------------------------------

void MainWindow::show_about_description() {
    // Index 0 is Russian, 1 English and 2 Chinese, the order in which pick hands the texts to tr.
    // A heading and its body must keep the same order.
    struct Section {
        const char* heading[3];
        const char* body[3];
    };
    // Sections appear in the box in the order of this table. The texts are plain literals and the
    // language is chosen each time the box opens, so the static table stays valid after a language
    // change.
    static const Section kSections[] = {
        {{"Проекты:", "Projects:", "項目："},
         {"создание нового, открытие/сохранение в JSON; загрузка точек из TXT/DXF.",
          "create/open/save JSON; import points from TXT/DXF.", "新建/打開/保存 JSON；從 TXT/DXF 導入點。"}},
        {{"Исходные данные:", "Inputs:", "輸入："},
         {"точки с координатами (N, E, H), контуры, структурные линии.",
          "points with (N, E, H), boundaries, structural lines.", "點 (北、東、高程)、邊界、結構線。"}},
        {{"Сохранение и экспорт:", "Save & Export:", "保存與導出："},
         {"проект (JSON), DXF (слои: точки, подписи, контуры, TIN), экспорт в OBJ/GeoJSON/PDF.",
          "project (JSON), DXF (layers: points, labels, contours, TIN), export OBJ/GeoJSON/PDF.",
          "項目 (JSON)、DXF（圖層：點、標註、等高線、TIN）、導出 OBJ/GeoJSON/PDF。"}},
        {{"Свойства проекта:", "Project Properties:", "項目屬性："},
         {"имя и папка проекта, масштаб, шаг горизонталей, шаг утолщённых.",
          "name/folder, scale, contour interval, index contour step.",
          "名稱/文件夾、比例、等高距、加粗等高線步距。"}},
        {{"Настройки:", "Settings:", "設置："},
         {"автосохранение (путь/интервал), размер курсора, язык интерфейса.",
          "autosave (path/interval), cursor size, UI language.", "自動保存（路徑/間隔）、光標大小、界面語言。"}},
        {{"Меню ‘Точки’:", "‘Points’:", "「點」："},
         {"создать/удалить точки, редактировать высоту, загрузка из TXT/DXF.",
          "create/delete points, edit height, import TXT/DXF.", "創建/刪除點、編輯高程、從 TXT/DXF 導入。"}},
        {{"Меню ‘Поверхность’:", "‘Surface’:", "「表面」："},
         {"контур вручную/авто, структурные линии, построить/удалить TIN, изменить ребро TIN.",
          "boundary manual/auto, structural lines, build/delete TIN, edit TIN edge.",
          "邊界（手動/自動）、結構線、構建/刪除 TIN、編輯 TIN 邊。"}},
        {{"Меню ‘Условные знаки’:", "‘Symbols’:", "「符號」："},
         {"Лес, Трава, Кусты, Газон, Камни, Обрыв, Скала, Откос/Укреплённый, удаление знаков.",
          "Forest, Grass, Bushes, Lawn, Stones, Cliff, Rock, Slope/Fortified, delete symbols.",
          "森林、草地、灌木、草坪、石頭、懸崖、岩石、坡面/加固，刪除符號。"}},
        {{"Редактирование:", "Editing:", "編輯："},
         {"панорамирование (средняя кнопка), масштабирование (колёсико/рамка), Undo/Redo.",
          "pan (middle button), zoom (wheel/window), Undo/Redo.", "平移（中鍵）、縮放（滾輪/框選）、撤銷/重做。"}},
        {{"Дополнительно:", "Extras:", "其他："},
         {"локализация интерфейса, статус‑строка координат, контекстное меню (повтор/отмена).",
          "localization, coordinate status bar, context menu (repeat/undo).",
          "本地化、坐標狀態欄、上下文菜單（重做/撤銷）。"}},
    };
    // An array parameter is really a pointer, so the compiler does not check the 3: whatever is
    // passed must hold three strings.
    auto pick = [this](const char* const texts[3]) {
        // This tr takes the three texts themselves and is not Qt's catalogue lookup, so a new text
        // needs its three versions at the call.
        return tr(QString::fromUtf8(texts[0]), QString::fromUtf8(texts[1]),
                  QString::fromUtf8(texts[2]));
    };
    try {
        QString text = QStringLiteral("<b>Mirvel</b>") +
                       tr(QStringLiteral(" — инструмент для создания TIN‑поверхностей и оформления плана."),
                          QStringLiteral(" — a tool for creating TIN surfaces and drafting."),
                          QStringLiteral("——用於創建 TIN 表面與製圖。"));
        // For each section the loop adds an empty line, the bold heading, a line break and the
        // body. The texts go in as HTML, so a literal < or & in the table would have to be
        // escaped.
        for (const Section& s : kSections)
            text += QStringLiteral("<br><br><b>") + pick(s.heading) + QStringLiteral("</b><br>") +
                    pick(s.body);
        // RichText makes the box render the tags built above; as PlainText they would be shown
        // literally.
        message_box(QMessageBox::Information,
                    tr(QStringLiteral("Описание"), QStringLiteral("Description"),
                       QStringLiteral("說明")),
                    text, Qt::RichText);
    } catch (...) {
        // The fallback uses fixed Russian literals and calls neither tr nor pick, so it does not
        // depend on the text building that may just have failed.
        message_box(QMessageBox::Information, QStringLiteral("Описание"),
                    QStringLiteral("Краткое описание недоступно."), Qt::PlainText);
    }
}

void MainWindow::show_about_help() {
    try {
        // The version and the date stand inside each of the three language literals, so an update
        // has to change all three or the languages will disagree.
        const QString text =
            QStringLiteral("<div style=\"font-family: Arial, Helvetica, sans-serif; font-size: 10pt;\">"
                           "<span style=\"color: #000000;\">") +
            app_info::short_name() + QStringLiteral("</span><br><br>") +
            tr(QStringLiteral("Топографический редактор - версия 2.01"),
               QStringLiteral("Topographic editor - version 2.01"),
               QStringLiteral("地形編輯器 - 版本 2.01")) +
            QStringLiteral("<br>") +
            tr(QStringLiteral("Дата: 07.09.2025"), QStringLiteral("Date: 07.09.2025"),
               QStringLiteral("日期：07.09.2025")) +
            QStringLiteral("</div>");
        message_box(QMessageBox::Information,
                    tr(QStringLiteral("Справка"), QStringLiteral("Help"), QStringLiteral("幫助")),
                    text, Qt::RichText);
    } catch (...) {
        // As in the description box, the fallback avoids tr; here the fixed text is English,
        // whatever the interface language.
        message_box(QMessageBox::Information, QStringLiteral("Help"),
                    QStringLiteral("Help is not available."), Qt::PlainText);
    }
}
