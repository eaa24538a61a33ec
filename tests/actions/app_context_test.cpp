/*
 * Tests the guard that asks whether a project is open and the clearing of the symbol layers. Each
 * case ties its own document, fake shell and fake canvas together in an AppContext, so box and
 * invalidation counts start from zero. The guard is judged by its answer and by the warning box
 * the shell records. The clearing is judged by which lists end up empty, whether they were emptied
 * in place, and whether a throwing canvas is tolerated.
 */
#include "actions/app_context.h"
#include "support/fake_shell.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(CheckProjectExists, OpensOnlyWithNameFolderAndNotThePlaceholder) {
    struct Case { const char* name; const char* folder; bool open; };
    const Case cases[] = {
        {"Участок", "/data/site", true},
        {"Новый проект", "/data/site", false},
        {"New project", "", false},
        {"", "/data/site", false},
        {"Участок", "", false},
        {"New project", "/data/site", true},  // only the Russian placeholder is special
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectDocument doc;
        FakeShell shell;
        FakeCanvas canvas;
        // The context is built before the name and folder are set, and the check still has to see
        // them, so it must work on this very document and not on a copy.
        AppContext ctx{doc, shell, canvas};
        doc.properties.project_name = QString::fromUtf8(c.name);
        doc.properties.project_folder = QString::fromUtf8(c.folder);
        EXPECT_EQ(check_project_exists(ctx), c.open);
        // A refusal shows exactly one box and an accepted project none, so a caller that gets
        // false has no message of its own to show.
        EXPECT_EQ(shell.boxes.size(), c.open ? 0u : 1u);
    }
}

TEST(CheckProjectExists, WarnsInTheCurrentLanguage) {
    // text_start is compared with the whole text of the box, not as a prefix, so the expected
    // strings must be complete, line breaks and bullets included.
    struct Case { const char* language; const char* title; const char* text_start; };
    const Case cases[] = {
        {"Русский", "Проект не открыт",
         "Сначала нужно создать новый проект или открыть существующий.\n\n"
         "Используйте команды:\n• Файл → Новый\n• Файл → Открыть"},
        {"English", "Project not open",
         "You need to create a new project or open an existing one first.\n\n"
         "Use commands:\n• File → New\n• File → Open"},
        {"中國人", "未打開項目", "請先創建新項目或打開現有項目。\n\n使用命令：\n• 文件 → 新建\n• 文件 → 打開"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ProjectDocument doc;
        FakeShell shell;
        FakeCanvas canvas;
        AppContext ctx{doc, shell, canvas};
        shell.global_settings.language = QString::fromUtf8(c.language);
        // What New leaves in English: the placeholder of the language and no folder.
        doc.properties.project_name = QStringLiteral("New project");
        // "New project" with a folder counts as open in the table of the previous test, so here it
        // is the empty folder that brings the warning.
        doc.properties.project_folder.clear();
        EXPECT_FALSE(check_project_exists(ctx));
        const auto warnings = shell.boxes_of(QStringLiteral("warning"));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(warnings[0].text, QString::fromUtf8(c.text_start));
    }
}

namespace {
// Lets the base class count the call before throwing, so the test can tell that the invalidation
// was really attempted and that its exception went no further.
class ThrowingCanvas : public FakeCanvas {
public:
    void invalidate_layer_caches() override {
        FakeCanvas::invalidate_layer_caches();
        throw std::runtime_error("no canvas yet");
    }
};
}  // namespace

TEST(ClearSymbolLayers, EmptiesSymbolsAndGridInPlaceAndLeavesTheRest) {
    ProjectDocument doc;
    FakeShell shell;
    ThrowingCanvas canvas;
    AppContext ctx{doc, shell, canvas};

    const PointPtr a = make_point("1", 0, 0, 0), b = make_point("2", 1, 0, 0),
                   c = make_point("3", 0, 1, 0);
    doc.points.replace({a, b, c});
    doc.tin_triangles.push_back({a, b, c});
    doc.elevation_contours.push_back(ElevationContour{0.5, {}, false});
    doc.structural_lines.push_back(StructuralLine{});
    doc.locked_edges.insert(make_locked_edge("2", "1"));
    doc.completed_contours.push_back({a, b, c});

    std::vector<Collection<AreaSymbol>*> areas{&doc.forest_areas, &doc.grass_areas,
                                               &doc.bush_areas, &doc.lawn_areas, &doc.stone_areas};
    std::vector<Collection<LineSymbol>*> lines{&doc.cliff_symbols, &doc.rock_symbols,
                                               &doc.slope_symbols, &doc.slope_fortified_symbols};
    // Taken after each list has its entry, so the later comparison covers the clearing alone. The
    // order must match that of after: five area lists, four line lists, then the grid, ten numbers
    // in all. Equal numbers mean that no list was swapped for a new collection.
    std::vector<std::uint64_t> generations;
    for (auto* l : areas) {
        l->push_back(AreaSymbol{{a, b, c}});
        generations.push_back(l->generation());
    }
    for (auto* l : lines) {
        l->push_back(LineSymbol{});
        generations.push_back(l->generation());
    }
    doc.grid_nodes.push_back(GridNode{1, 2});
    generations.push_back(doc.grid_nodes.generation());

    EXPECT_NO_THROW(clear_symbol_layers(ctx));  // the canvas's failure is ignored
    EXPECT_EQ(canvas.invalidations, 1);

    std::vector<std::uint64_t> after;
    for (auto* l : areas) {
        EXPECT_TRUE(l->empty());
        after.push_back(l->generation());
    }
    for (auto* l : lines) {
        EXPECT_TRUE(l->empty());
        after.push_back(l->generation());
    }
    EXPECT_TRUE(doc.grid_nodes.empty());
    after.push_back(doc.grid_nodes.generation());
    EXPECT_EQ(after, generations);

    // Everything that is neither a symbol nor a grid node keeps its entries: the three points and
    // one entry in each of the other lists filled above.
    EXPECT_EQ(doc.points.size(), 3u);
    EXPECT_EQ(doc.tin_triangles.size(), 1u);
    EXPECT_EQ(doc.elevation_contours.size(), 1u);
    EXPECT_EQ(doc.structural_lines.size(), 1u);
    EXPECT_EQ(doc.locked_edges.size(), 1u);
    EXPECT_EQ(doc.completed_contours.size(), 1u);
}
