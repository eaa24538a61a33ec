/*
 * Builds the TIN surface and the automatic boundary for the menu, turning each refusal or
 * exception into a message box. A build checks its input, then runs the Qhull check on a worker
 * while the calling thread triangulates and prepares the surface from the same points. The two
 * meet at the future: only after a passed verdict does a BuildTINCommand go through
 * execute_command. The key of the last passed check is shared between builds under a mutex and
 * lets an unchanged point set skip the worker. Both handlers register themselves as the last
 * command after success.
 */
#include "actions/surface_handlers.h"

#include "core/geometry/rings.h"
#include "core/commands/command_stack.h"
#include "core/support/background_release.h"
#include "core/support/debug_log.h"
#include "core/geometry/position_key.h"
#include "core/tin/qhull_gate.h"
#include "core/commands/boundary_commands.h"
#include "core/commands/build_tin_command.h"
#include "core/commands/tin_edit_commands.h"
#include "core/tin/tin_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds: 1500 microseconds give 1.5, so short phases do not round to zero.
double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Qhull is deterministic: a check that passed for exactly these positions need not run
// again, so a rebuild after flips and locked edges does not pay for it.
struct GateKey {
    std::uint64_t a = 0, b = 0;
    std::size_t count = 0;
    bool operator==(const GateKey& o) const { return a == o.a && b == o.b && count == o.count; }
};

// Each round mixes the running state with the next position, so the order counts: the same points
// in another sequence give, barring a collision, another key and a new check. Two 64-bit values
// and the count must all agree for a match, which makes an accidental hit very unlikely.
GateKey gate_key(const std::vector<PlanPosition>& positions) {
    GateKey k;
    k.count = positions.size();
    std::uint64_t a = 0x243f6a8885a308d3ULL, b = 0x13198a2e03707344ULL;
    for (const PlanPosition& p : positions) {
        const std::uint64_t e = PositionKey::bits(p.east), n = PositionKey::bits(p.north);
        a = mix64(a ^ e) + n;
        b = mix64(b + n * 0x9e3779b97f4a7c15ULL) ^ (e * 0xc2b2ae3d27d4eb4fULL);
    }
    k.a = mix64(a);
    k.b = mix64(b ^ positions.size());
    return k;
}

// Guards passed_gate, which has room for one key. When set A passes and then set B passes, a
// return to A runs the check again.
std::mutex gate_cache_mutex;
std::optional<GateKey> passed_gate;

bool gate_cached(const GateKey& k) {
    std::lock_guard<std::mutex> lock(gate_cache_mutex);
    return passed_gate && *passed_gate == k;
}
void remember_gate(const GateKey& k) {
    std::lock_guard<std::mutex> lock(gate_cache_mutex);
    passed_gate = k;
}

void show_build_error(AppContext& ctx, const QString& text) {
    ctx.shell.show_critical(QStringLiteral("Ошибка"), QStringLiteral("Не удалось построить TIN: ") + text);
}

// Selects whether the range check looks at the document's points alone or at the vertices of the
// completed boundaries too.
enum Inputs { points_only, with_boundaries };

// Positions beyond the survey range overflow the surface engine's tolerances; the TIN
// build (points and boundary vertices) and the automatic boundary (points) refuse them
// with a warning and change nothing.
bool refuse_out_of_range(AppContext& ctx, Inputs inputs) {
    // Null points are passed over here; build_tin_surface turns them into NaN positions and deals
    // with them there.
    const auto beyond = [](const std::vector<PointPtr>& list) {
        return std::any_of(list.begin(), list.end(), [](const PointPtr& p) {
            return p && beyond_survey_range(plan_position(*p));
        });
    };
    bool refused = beyond(ctx.doc.points);
    if (inputs == with_boundaries)
        for (const SurfaceBoundary& ring : ctx.doc.completed_contours)
            refused = refused || beyond(ring);
    if (!refused)
        return false;
    ShellPort& shell = ctx.shell;
    shell.show_warning(shell.tr(QStringLiteral("Предупреждение"), QStringLiteral("Warning"), QStringLiteral("警告")),
                       shell.tr(QStringLiteral("Координаты вне допустимого диапазона (более 1e12 м)"),
                                QStringLiteral("Coordinates out of range (beyond 1e12 m)"),
                                QStringLiteral("座標超出範圍（超過 1e12 米）")));
    return true;
}

// Rethrows the stored exception to reach its type. This lets a catch-all handler get a text for
// anything thrown, including values that do not derive from std::exception.
QString exception_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

// The next build runs the check even when its points are the ones that passed last.
void clear_qhull_gate_cache() {
    std::lock_guard<std::mutex> lock(gate_cache_mutex);
    passed_gate.reset();
}

// With a null report the figures go to a local that is dropped, so the steps below can write to r
// without testing. The function does not let the build's exceptions out: those thrown inside the
// try block, the worker's included, end in the error box and a false return.
bool build_tin_surface(AppContext& ctx, TinBuildReport* report, const QhullGateCheck& gate) {
    const auto start = Clock::now();
    TinBuildReport local;
    TinBuildReport& r = report ? *report : local;
    // Clears figures from an earlier run. An early return therefore leaves ok false and the phases
    // that were not reached at zero.
    r = TinBuildReport{};

    if (!check_project_exists(ctx))
        return false;
    ShellPort& shell = ctx.shell;
    ProjectDocument& doc = ctx.doc;
    shell.show_status(shell.tr(QStringLiteral("Построение TIN-поверхности..."),
                               QStringLiteral("Building TIN surface..."),
                               QStringLiteral("正在構建 TIN 表面...")));
    try {
        if (doc.points.size() < 3) {
            shell.show_warning(shell.tr(QStringLiteral("Нет данных"), QStringLiteral("No data"),
                                        QStringLiteral("沒有數據")),
                               shell.tr(QStringLiteral("Недостаточно точек для построения TIN (минимум 3)"),
                                        QStringLiteral("Not enough points to build TIN (min 3)"),
                                        QStringLiteral("點數不足以構建 TIN（最少 3 個）")));
            return false;
        }
        if (doc.completed_contours.empty()) {
            shell.show_warning(shell.tr(QStringLiteral("Нет контура"), QStringLiteral("No boundary"),
                                        QStringLiteral("沒有邊界")),
                               shell.tr(QStringLiteral("Сначала создайте контур поверхности"),
                                        QStringLiteral("Create a boundary first"),
                                        QStringLiteral("請先創建邊界")));
            return false;
        }
        // Runs before the worker starts, so coordinates that are too large reach neither Qhull nor
        // the triangulator.
        if (refuse_out_of_range(ctx, with_boundaries))
            return false;

        // The Qhull check runs on a worker thread while this thread does everything that
        // does not need its verdict: the triangulation of the boundaries, the locked edges,
        // the triangles, contours and grid. Nothing of the document changes before the
        // verdict; a failed check drops what was computed.
        const auto gate_start = Clock::now();
        std::vector<PlanPosition> positions;
        positions.reserve(doc.points.size());
        bool finite = true;
        for (const PointPtr& p : doc.points) {
            // A null point becomes a NaN pair instead of being skipped. The count stays equal to
            // that of doc.points, and finite turns false, which keeps the triangulation below from
            // running.
            positions.push_back(p ? PlanPosition{p->east, p->north}
                                  : PlanPosition{std::nan(""), std::nan("")});
            finite = finite && std::isfinite(positions.back().east) && std::isfinite(positions.back().north);
        }
        // Must be computed before positions is moved into the worker's lambda.
        const GateKey key = gate_key(positions);
        std::future<std::pair<QhullGateResult, double>> gate_future;
        if (gate_cached(key)) {
            r.gate_cached = true;
        } else {
            // The worker owns its positions and a copy of gate, so it reads nothing of the
            // document while this thread works on it. The lambda is mutable because it moves the
            // positions on into the check. A future from std::async waits in its destructor, so an
            // exception that leaves this scope early still waits for the worker to end.
            gate_future = std::async(std::launch::async, [positions = std::move(positions), gate]() mutable {
                const auto t = Clock::now();
                QhullGateResult result =
                    gate ? gate(std::move(positions)) : run_qhull_gate(std::move(positions));
                return std::make_pair(std::move(result), ms_since(t));
            });
        }
        const double gate_setup_ms = ms_since(gate_start);

        const auto overlap_start = Clock::now();
        TinTriangulation triangulation;
        std::vector<TinTriangle> triangles;
        CompactTriangles compact;
        std::optional<PreparedSurface> prepared;
        std::exception_ptr triangulation_error;
        // An error here is kept rather than reported at once, because the verdict of the check
        // comes first: when both fail, the user sees the Qhull message.
        try {
            // A position that is not a finite number fails the gate; the triangulator is
            // not given it.
            if (finite)
                triangulation = triangulate_boundaries(doc.points, doc.completed_contours, doc.locked_edges);
            if (!triangulation.triples.empty()) {
                if (!doc.locked_edges.empty())
                    reimpose_locked_edges(triangulation.triples, doc.points, doc.locked_edges);
                // The order matters: locked edges change the triples first, the triangles are then
                // made from them, and compact_triangles takes the triples last because it consumes
                // them.
                triangles = triangles_from_triples(doc.points, triangulation.triples);
                compact = compact_triangles(doc.points, std::move(triangulation.triples));
            }
        } catch (...) {
            triangulation_error = std::current_exception();
        }
        r.triangulate_ms = ms_since(overlap_start);
        // Taken before triangles is moved into prepare_surface; the empty test, the status text
        // and the report rely on this number later.
        const int count = int(triangles.size());
        // Preparing is an optional head start. Without a result, the command is built from the
        // compact triangles alone.
        if (!triangulation_error && count > 0) {
            try {
                prepared = prepare_surface(doc, std::move(triangles));
                r.prepared_levels = int(prepared->contours.size());
            } catch (...) {
                // The command computes them again and reports the failure as its own.
                prepared.reset();
            }
        }
        // The triangulation's working memory is free again but still held by the heap; while
        // the gate builds up Qhull's peak it goes back to the system.
        if (gate_future.valid() && gate_future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return_free_memory_to_system();
        r.overlapped_ms = ms_since(overlap_start);

        const auto wait_start = Clock::now();
        // The future is invalid when the cached key matched; there is then no verdict to wait for.
        if (gate_future.valid()) {
            std::pair<QhullGateResult, double> gate_result = gate_future.get();  // rethrows a worker error
            r.wait_ms = ms_since(wait_start);
            // The cost of the check itself, not the time spent waiting. With 2 ms of setup and 40
            // ms on the worker this is 42, even if this thread waited only 5 ms because its own
            // work overlapped the rest.
            r.gate_ms = gate_setup_ms + gate_result.second;
            if (!gate_result.first.passed) {
                // The computed surface is not needed after a failed check. Handing it to the
                // background keeps freeing it from delaying the error box.
                release_value_in_background(std::move(prepared));
                release_value_in_background(std::move(compact));
                for (const QString& line : qhull_gate_failure_log(gate_result.first))
                    debug_log::line(line);
                shell.show_critical(
                    shell.tr(QStringLiteral("Ошибка"), QStringLiteral("Error"), QStringLiteral("錯誤")),
                    shell.tr(QStringLiteral("Не удалось построить TIN: qhull отказался от входных данных."),
                             QStringLiteral("Failed to build TIN: qhull rejected the input."),
                             QStringLiteral("無法構建 TIN：qhull 拒絕輸入。")));
                return false;
            }
            // Reached only after a pass, so a failed check is never remembered and runs again on
            // the next attempt.
            remember_gate(key);
        } else {
            r.gate_ms = gate_setup_ms;
        }
        const auto tail_start = Clock::now();
        // Goes to the catch block at the end, which shows the text of the original error.
        if (triangulation_error)
            std::rethrow_exception(triangulation_error);

        r.regions = triangulation.regions;
        // Covers boundaries that enclose no triangle as well as an empty triangulation. The
        // document still holds its previous surface at this point.
        if (count == 0) {
            shell.show_warning(QStringLiteral("Нет данных"),
                               QStringLiteral("Не найдено треугольников внутри контуров"));
            return false;
        }

        // The prepared form hands over the compact triangles together with the finished contours
        // and grid; the other form gets expanded triangles and leaves that work to the command.
        auto command = prepared ? std::make_shared<BuildTINCommand>(ctx.doc, ctx.canvas, std::move(compact),
                                                                    std::move(*prepared))
                                : std::make_shared<BuildTINCommand>(ctx.doc, ctx.canvas, compact.triangles());
        const bool stored = execute_command(doc, command);
        r.contours_ms = command->contours_ms();
        r.grid_ms = command->grid_ms();
        r.tail_ms = ms_since(tail_start);
        r.total_ms = ms_since(start);
        // A command that was not stored reports through last_error instead of an exception. The
        // last command and project_dirty then stay as they were.
        if (!stored) {
            show_build_error(ctx, command->last_error());
            return false;
        }

        // The lambda holds ctx by reference, so ctx must outlive the stored command. A repeat goes
        // through the menu handler and meets all the checks again.
        set_last_command(doc,
                         shell.tr(QStringLiteral("Построить/Перестроить TIN-поверхность"),
                                  QStringLiteral("Build/Rebuild TIN surface"),
                                  QStringLiteral("構建/重建 TIN 表面")),
                         [&ctx]() { menu_surface_build_tin(ctx); });
        std::printf("TIN построен: сохранено %d треугольников\n", count);
        std::fflush(stdout);
        doc.project_dirty = true;
        shell.show_status(QStringLiteral("TIN-поверхность построена. Треугольников: %1. Построено %2 "
                                         "независимых областей.")
                              .arg(count)
                              .arg(triangulation.regions));
        // Set only at the very end; a report can hold timings while ok is still false.
        r.ok = true;
        r.triangles = count;
        return true;
    } catch (...) {
        show_build_error(ctx, exception_text(std::current_exception()));
        return false;
    }
}

void menu_surface_build_tin(AppContext& ctx) { build_tin_surface(ctx, nullptr); }

// Builds one boundary from the convex hull of the document's points and adds it through a command.
// The refusals return before the command runs, and exceptions from the hull or the command end in
// the error box.
void menu_surface_create_contour_auto(AppContext& ctx) {
    if (!check_project_exists(ctx))
        return;
    ShellPort& shell = ctx.shell;
    if (ctx.doc.points.size() < 3) {
        shell.show_warning(shell.tr(QStringLiteral("Нет данных"), QStringLiteral("No data"),
                                    QStringLiteral("沒有數據")),
                           shell.tr(QStringLiteral("Недостаточно точек для построения контура (минимум 3)"),
                                    QStringLiteral("Not enough points to build boundary (min 3)"),
                                    QStringLiteral("點數不足以構建邊界（最少 3 個）")));
        return;
    }
    // The hull is made from the points alone, so existing boundaries are not tested and cannot
    // block this action.
    if (refuse_out_of_range(ctx, points_only))
        return;
    try {
        std::vector<PointPtr> hull = compute_convex_hull_points(ctx.doc.points);
        // Fewer than three hull points enclose no area, so no command is created.
        if (hull.size() < 3) {
            shell.show_warning(shell.tr(QStringLiteral("Не удалось"), QStringLiteral("Failed"),
                                        QStringLiteral("失敗")),
                               shell.tr(QStringLiteral("Не удалось определить внешний контур по точкам"),
                                        QStringLiteral("Failed to determine outer boundary from points"),
                                        QStringLiteral("無法根據點確定外邊界")));
            return;
        }
        // Read before hull is moved into the command; the closing message needs the number.
        const int n = int(hull.size());
        // A refused command is turned into an exception so that it shares the error box below and
        // skips both the last-command entry and the success message.
        if (!execute_command(ctx.doc, std::make_shared<CreateContourCommand>(ctx.doc, ctx.canvas, std::move(hull))))
            throw std::runtime_error("the boundary could not be added");
        set_last_command(ctx.doc,
                         shell.tr(QStringLiteral("Создать контур поверхности автоматически"),
                                  QStringLiteral("Create boundary automatically"),
                                  QStringLiteral("自動創建邊界")),
                         [&ctx]() { menu_surface_create_contour_auto(ctx); });
        shell.show_information(shell.tr(QStringLiteral("Готово"), QStringLiteral("Done"), QStringLiteral("完成")),
                               shell.tr(QStringLiteral("Построен контур по %1 крайним точкам").arg(n),
                                        QStringLiteral("Boundary built using %1 extreme points").arg(n),
                                        QStringLiteral("已使用 %1 個極值點構建邊界").arg(n)));
    } catch (...) {
        const QString text = exception_text(std::current_exception());
        shell.show_critical(shell.tr(QStringLiteral("Ошибка"), QStringLiteral("Error"), QStringLiteral("錯誤")),
                            shell.tr(QStringLiteral("Ошибка построения контура: %1").arg(text),
                                     QStringLiteral("Boundary build error: %1").arg(text),
                                     QStringLiteral("構建邊界錯誤：%1").arg(text)));
    }
}
