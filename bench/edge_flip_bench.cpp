// Edge-flip benchmark: builds the TIN of tin_bench's random survey (--synthetic N, 2N
// triangles) as Surface > Build/Rebuild TIN surface does, fits the view of a canvas
// without a window and prints one JSON line: the edge index built on the tool's first
// pick, the time from a left press to the pick's result (the confirmation menu or the
// status message) over presses on random interior edges, the first press that builds
// the index as well, and a flip confirmed from the menu with its contour regeneration,
// and its undo.
//
//   edge_flip_bench [--synthetic N] [--presses K] [--index-builds B] [--size WxH] [--seed S]
#include "actions/stack_actions.h"
#include "actions/surface_handlers.h"
#include "canvas/drawing_widget.h"
#include "canvas/tools/edge_flip_tool.h"
#include "canvas/tools/edge_pick.h"
#include "canvas/tools/tool_registry.h"
#include "bench_support.h"
#include "synthetic_survey.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A shell without a window that notes when a pick came back: the confirmation menu (its
// answer set beforehand) or a status message.
class BenchShell : public ShellPort {
public:
    GlobalSettings s;
    std::optional<int> menu_answer;
    int menus = 0;
    int results = 0;
    Clock::time_point result_at, menu_closed_at;

    void show_information(const QString&, const QString&) override {}
    void show_warning(const QString&, const QString& text) override { problem = text; }
    void show_critical(const QString&, const QString& text) override { problem = text; }
    Answer ask_question(const QString&, const QString&, bool, Answer a) override { return a; }
    QString get_open_file_name(const QString&, const QString&, const QString&) override { return {}; }
    QString get_save_file_name(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<int> exec_context_menu(const std::vector<ContextMenuEntry>&, const QPoint&,
                                         const QString&) override {
        note_result();
        ++menus;
        menu_closed_at = Clock::now();
        return menu_answer;
    }
    void show_status(const QString& text, int timeout_ms) override {
        if (timeout_ms == 3000)  // the pick's messages
            note_result();
    }
    QString tr(const QString& ru, const QString&, const QString&) const override { return ru; }
    GlobalSettings& settings() override { return s; }
    ViewToggles view_toggles() const override { return {}; }

    QString problem;

private:
    void note_result() {
        ++results;
        result_at = Clock::now();
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void left_press(DrawingWidget& w, const QPoint& at) {
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &up);
}

// Presses at `at` and runs the event loop until the pick's result has been handled;
// the milliseconds from the press to the result.
double timed_pick(DrawingWidget& w, BenchShell& shell, const QPoint& at) {
    EdgeFlipTool& tool = static_cast<EdgeFlipTool&>(w.tool(ToolId::EditEdge));
    const int before = shell.results;
    const Clock::time_point start = Clock::now();
    left_press(w, at);
    while (shell.results == before || tool.pick_busy())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    return ms_between(start, shell.result_at);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    long long n = 1000000;
    int presses = 50, width = 1600, height = 1000, index_builds = 5;
    unsigned long long seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--synthetic" && i + 1 < argc)
            n = std::atoll(argv[++i]);
        else if (a == "--presses" && i + 1 < argc)
            presses = std::max(1, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (a == "--index-builds" && i + 1 < argc)
            index_builds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: edge_flip_bench [--synthetic N] [--presses K] [--index-builds B] [--size WxH] "
                                 "[--seed S]\n");
            return 2;
        }
    }

    // The build's own lines go to standard error; standard output carries the JSON line.
    FILE* json = bench::json_stream();

    QTemporaryDir folder;  // the project must count as open; the debug log goes there
    QDir::setCurrent(folder.path());
    ProjectDocument doc;
    doc.properties.project_name = QStringLiteral("edge_flip_bench");
    doc.properties.project_folder = folder.path();
    doc.properties.contour_height = QStringLiteral("1");
    doc.properties.thick_contour_step = QStringLiteral("5");
    BenchShell shell;
    DrawingWidget canvas(doc, shell);
    canvas.setMinimumSize(0, 0);
    canvas.resize(width, height);
    AppContext& ctx = canvas.context();

    doc.points.replace(bench::synthetic_points(n, false, seed));
    menu_surface_create_contour_auto(ctx);
    if (doc.completed_contours.empty() || !build_tin_surface(ctx)) {
        std::fprintf(stderr, "no TIN: %s\n", qPrintable(shell.problem));
        return 1;
    }
    canvas.fit_to_content();
    canvas.start_edit_edge_mode();
    EdgeFlipTool& tool = static_cast<EdgeFlipTool&>(canvas.tool(ToolId::EditEdge));

    // The first press of the tool builds the index on its way.
    const SceneState state = canvas._build_scene_state();
    const QPoint centre(width / 2, height / 2);
    const double first_press_ms = timed_pick(canvas, shell, centre);

    // The index alone, built afresh a few times (the median is reported).
    std::vector<double> index_times;
    for (int k = 0; k < index_builds; ++k) {
        canvas.invalidate_layer_caches();
        const Clock::time_point index_start = Clock::now();
        tool.ensure_edge_index();
        index_times.push_back(ms_between(index_start, Clock::now()));
    }
    const std::shared_ptr<const EdgeGridIndex> index = tool.ensure_edge_index();
    const double index_ms = median(index_times);
    const std::size_t edge_count = index->edges().size();
    if (edge_count == 0) {
        std::fprintf(stderr, "no interior edge\n");
        return 1;
    }

    // Presses on the middles of random interior edges, the menu dismissed each time.
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::size_t> any_edge(0, edge_count - 1);
    std::vector<double> times;
    int picked = 0;
    for (int k = 0; k < presses; ++k) {
        const EdgeGridIndex::Edge& e = index->edges()[any_edge(rng)];
        const PlanPosition& a = index->vertices()[std::size_t(e.v0)];
        const PlanPosition& b = index->vertices()[std::size_t(e.v1)];
        const QPointF at = state.to_screen_coords({(a.east + b.east) / 2, (a.north + b.north) / 2});
        const int menus_before = shell.menus;
        times.push_back(timed_pick(canvas, shell, at.toPoint()));
        picked += shell.menus > menus_before;
    }

    // A flip confirmed from the menu: from the menu's answer to the end of the apply,
    // the contours regenerated over the whole TIN.
    shell.menu_answer = 0;
    double flip_ms = -1.0;
    for (int k = 0; k < 20 && flip_ms < 0; ++k) {
        const EdgeGridIndex::Edge& e = index->edges()[any_edge(rng)];
        const PlanPosition& a = index->vertices()[std::size_t(e.v0)];
        const PlanPosition& b = index->vertices()[std::size_t(e.v1)];
        const QPointF at = state.to_screen_coords({(a.east + b.east) / 2, (a.north + b.north) / 2});
        const std::size_t undo_before = doc.undo_stack.size();
        if (!canvas.tools.edit_edge_mode)
            canvas.start_edit_edge_mode();
        timed_pick(canvas, shell, at.toPoint());
        if (doc.undo_stack.size() > undo_before)
            flip_ms = ms_between(shell.menu_closed_at, Clock::now());
    }
    double undo_ms = -1.0;
    if (flip_ms >= 0) {
        const Clock::time_point undo_start = Clock::now();
        undo_last_action(ctx);
        undo_ms = ms_between(undo_start, Clock::now());
    }

    std::fprintf(json,
                 "{\"triangles\":%zu,\"interior_edges\":%zu,\"grid\":{\"columns\":%d,\"rows\":%d,\"cell_m\":%.3f},\"index_mb\":%.1f,"
                 "\"presses\":%d,\"picked\":%d,\"ms\":{\"index\":%.1f,\"first_press_with_index\":%.1f,"
                 "\"press_median\":%.2f,\"press_max\":%.2f,\"flip\":%.1f,\"undo\":%.1f},\"peak_rss_mb\":%.1f}\n",
                 doc.tin_triangles.size(), edge_count, index->columns(), index->rows(), index->cell_size(),
                 double(index->bytes()) / (1024.0 * 1024.0),
                 presses, picked, index_ms, first_press_ms, median(times),
                 times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()), flip_ms, undo_ms,
                 bench::peak_rss_mb());
    std::fflush(json);
    return 0;
}
