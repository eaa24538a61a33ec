/*
 * Lets the user build a structural line from clicked survey points, or delete one clicked on the
 * canvas, each as an undoable command. While building, the clicks collect in the canvas's
 * struct_line_points; finishing counts the densification points first, refuses too many, then
 * makes them and hands the whole record to CreateSL. Deleting keeps the clicked record in
 * struct_line_selected until the right button passes it to DelSL. To remove something, the
 * commands look up the record by its contents and the points by their object, not by a remembered
 * index.
 */
#include "canvas/tools/structural_line_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/screen_geometry.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/command_stack.h"
#include "core/commands/commands_util.h"
#include "core/support/numbers.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace {

using PointSet = std::unordered_set<const Point*>;

// Adds one built structural line: its generated points at the end of `points` and the
// record at the end of the list. (The names of the two commands drop the leading
// underscore of the design's names, which C++ reserves.)
class CreateSL : public Command {
public:
    CreateSL(ProjectDocument& doc, CanvasPort& canvas, StructuralLine record)
        : Command(QStringLiteral("Создать структурную линию")),
          doc_(doc),
          canvas_(canvas),
          record_(std::move(record)) {}

    // Serves redo as well as the first run, so points and record are added only where the document
    // does not hold them yet.
    void execute() override {
        try {
            PointSet present;
            present.reserve(doc_.points.size());
            for (const PointPtr& p : doc_.points)
                present.insert(p.get());
            // insert().second is false for a point already present, which also keeps a point
            // listed twice in generated from being added twice.
            for (const PointPtr& p : record_.generated)
                if (p && present.insert(p.get()).second)
                    doc_.points.push_back(p);
            auto& lines = doc_.structural_lines;
            if (std::find(lines.begin(), lines.end(), record_) == lines.end())
                lines.push_back(record_);
            doc_.project_dirty = true;
        } catch (...) {
        }
        // Runs after an exception too, so the canvas shows whatever state the lists ended in.
        command_util::refresh(canvas_);
    }

    // Takes out the first record equal to record_ and then the points whose objects are in
    // generated. A point that merely bears the same name stays, and the remaining points keep
    // their order.
    void undo() override {
        try {
            auto& lines = doc_.structural_lines;
            const auto it = std::find(lines.begin(), lines.end(), record_);
            if (it != lines.end())
                lines.erase(it);
            PointSet generated;
            for (const PointPtr& p : record_.generated)
                generated.insert(p.get());
            auto& points = doc_.points;
            points.erase(std::remove_if(points.begin(), points.end(),
                                        [&](const PointPtr& p) { return generated.count(p.get()) > 0; }),
                         points.end());
            doc_.project_dirty = true;
        } catch (...) {
        }
        command_util::refresh(canvas_);
    }

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    // Holds on to the generated points after an undo, so a redo puts the same objects back rather
    // than making new ones.
    StructuralLine record_;
};

// Deletes one structural line with its generated points, and the points that share a
// generated point's name unless another line lists them as its own. It keeps what it
// removed with the places it had, so that undo puts back exactly those points where they
// were and redo takes exactly those again; names repeat after deletions, so a rule by
// name alone could take another line's points or a surveyor's point for good.
class DelSL : public Command {
public:
    DelSL(ProjectDocument& doc, StructuralLine record)
        : Command(QStringLiteral("Удалить структурную линию")), doc_(doc), record_(std::move(record)) {}

    // Looks the record up again on each run, since its index may have shifted, and throws before
    // anything is altered when it is gone.
    void execute() override {
        auto& lines = doc_.structural_lines;
        const std::optional<int> at = structural_line_index(lines, record_);
        if (!at)
            throw std::runtime_error("the structural line is no longer present");
        // The choice by name is made on the first run only. A redo goes by the same objects, so a
        // point that received one of these names in between is not taken.
        if (!chosen_) {
            choose_points(std::size_t(*at));
            chosen_ = true;
        }
        auto& points = doc_.points;
        // Refilled in ascending order of the old places, which the merge in undo relies on.
        removed_.clear();
        std::vector<PointPtr> kept;
        kept.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (to_remove_.count(points[i].get()))
                removed_.emplace_back(i, points[i]);
            else
                kept.push_back(points[i]);
        }
        if (!removed_.empty())
            points.replace(std::move(kept));
        lines.erase(lines.begin() + *at);
        index_ = std::size_t(*at);
        doc_.project_dirty = true;
    }

    // Restores the old order by merging: remaining points are copied until the old place of the
    // next removed point is reached. With A B C D and B and D removed, A C remain; A takes place
    // 0, B goes back to 1, C to 2 and D to 3.
    void undo() override {
        try {
            auto& lines = doc_.structural_lines;
            // The place is clamped to the end, in case the list is now shorter than it was.
            lines.insert(lines.begin() + std::ptrdiff_t(std::min(index_, lines.size())), record_);
            if (!removed_.empty()) {
                const auto& points = doc_.points;
                std::vector<PointPtr> merged;
                merged.reserve(points.size() + removed_.size());
                std::size_t next = 0;
                for (const auto& [index, point] : removed_) {
                    // The second condition ends the filling when the remaining points run out; the
                    // removed point then lands earlier than its old place.
                    while (merged.size() < index && next < points.size())
                        merged.push_back(points[next++]);
                    merged.push_back(point);
                }
                merged.insert(merged.end(), points.begin() + std::ptrdiff_t(next), points.end());
                doc_.points.replace(std::move(merged));
            }
            doc_.project_dirty = true;
        } catch (...) {
        }
    }

    // The points the last execute removed, with their places in `points` before it.
    const std::vector<std::pair<std::size_t, PointPtr>>& removed() const { return removed_; }

private:
    // Works in two passes: the line's own generated points are taken by object, then the document
    // is searched for points bearing one of their names.
    void choose_points(std::size_t at) {
        QSet<QString> names;
        for (const PointPtr& p : record_.generated)
            if (p) {
                to_remove_.insert(p.get());
                names.insert(p->name);
            }
        // A line without generated points takes no survey points with it.
        if (names.isEmpty())
            return;
        PointSet others;
        const auto& lines = doc_.structural_lines;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (i != at)
                for (const PointPtr& p : lines[i].generated)
                    others.insert(p.get());
        // If another line owns a second point named SL_3_0_1, that object is in others and stays;
        // a point of that name which no other line lists is removed.
        for (const PointPtr& p : doc_.points)
            if (p && names.contains(p->name) && !others.count(p.get()))
                to_remove_.insert(p.get());
    }

    ProjectDocument& doc_;
    StructuralLine record_;
    bool chosen_ = false;
    // Addresses used only for comparison and never dereferenced.
    PointSet to_remove_;
    // Pairs of old place and point. They also keep points matched by name available while the
    // document no longer holds them.
    std::vector<std::pair<std::size_t, PointPtr>> removed_;
    std::size_t index_ = 0;
};

}  // namespace

// Treats each segment on its own, so the spacing starts anew at every base point, and the base
// points are not part of the result. A 10 m segment with step 2 gives floor(10 / 2) = 5 steps: k =
// 1 to 4 make points at t = 0.2 to 0.8, and k = 5 stops at t = 1. The step must be above zero, and
// the count has to be checked beforehand, because an infinite length would never end the loop.
std::vector<PointPtr> densify_structural_line(const std::vector<PointPtr>& base, double step,
                                              int line_number) {
    std::vector<PointPtr> out;
    for (std::size_t i = 0; i + 1 < base.size(); ++i) {
        const PointPtr& p1 = base[i];
        const PointPtr& p2 = base[i + 1];
        if (!p1 || !p2)
            continue;
        const double de = p2->east - p1->east, dn = p2->north - p1->north;
        const double dist = std::hypot(de, dn);
        // Negated so that a NaN length is skipped along with the near-zero one of a repeated pick,
        // which would leave t without a usable divisor.
        if (!(dist > 1e-09))
            continue;
        const double steps = std::floor(dist / step);
        for (double k = 1; k <= steps; ++k) {
            const double t = k * step / dist;
            if (t >= 1.0)
                break;
            out.push_back(make_point(QStringLiteral("SL_%1_%2_%3").arg(line_number).arg(i).arg(qint64(k)),
                                     p1->north + dn * t, p1->east + de * t,
                                     p1->height + (p2->height - p1->height) * t));
        }
    }
    return out;
}

// Has to follow the same skips and the same end rule as densify_structural_line, or the limit
// would be tested against a wrong number. It does one calculation per segment, so its cost does
// not grow with the number of points.
double structural_line_point_count(const std::vector<PointPtr>& base, double step) {
    double count = 0.0;
    for (std::size_t i = 0; i + 1 < base.size(); ++i) {
        const PointPtr& p1 = base[i];
        const PointPtr& p2 = base[i + 1];
        if (!p1 || !p2)
            continue;
        const double dist = std::hypot(p2->east - p1->east, p2->north - p1->north);
        if (!(dist > 1e-09))
            continue;
        double steps = std::floor(dist / step);
        // With step 2, a 9 m segment has 4 steps and 8 / 9 is below 1, so 4 count; a 10 m segment
        // has 5 and 10 / 10 reaches 1, so again 4 count. An infinite step count skips this test
        // and makes the sum infinite.
        if (std::isfinite(steps) && steps >= 1.0 && steps * step / dist >= 1.0)
            steps -= 1.0;  // the last step would reach the segment's end
        count += steps;
    }
    return count;
}

// Among equal records the first one is found.
std::optional<int> structural_line_index(const std::vector<StructuralLine>& lines,
                                         const StructuralLine& record) {
    const auto it = std::find(lines.begin(), lines.end(), record);
    if (it == lines.end())
        return std::nullopt;
    return int(it - lines.begin());
}

// ---- build ---------------------------------------------------------------------------------

StructLineTool::StructLineTool(DrawingWidget& canvas) : Tool(canvas, ToolId::StructLine) {}

void StructLineTool::started() {
    canvas().tools.struct_line_points.clear();
    canvas().shell().show_status(QStringLiteral("Структурная линия: выбирайте точки (ЛКМ), ПКМ — меню"));
}

// Drops the picks so that none carry over, and takes the tool's prompt off the status line.
void StructLineTool::stopped() {
    canvas().tools.struct_line_points.clear();
    canvas().shell().show_status(QString());
}

void StructLineTool::right_press(const QPoint& pos) { show_menu(pos); }

// A failure while snapping counts as no point found: the picks stay as they are and the result is
// false.
bool StructLineTool::left_press(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    PointPtr p;
    try {
        p = event.snapped();
    } catch (...) {
    }
    if (!p)
        return false;
    auto& picks = c.tools.struct_line_points;
    picks.push_back(p);  // a repeat is kept: it makes a segment without points
    c.shell().show_status(QStringLiteral("Выбрано точек: ") + QString::number(picks.size()));
    c.update();
    return true;
}

void StructLineTool::show_menu(const QPoint& pos) {
    DrawingWidget& c = canvas();
    const std::vector<ContextMenuEntry> entries = {
        {tr("Продолжить", "Continue", "繼續")},
        {tr("Отменить", "Undo", "撤銷")},
        {tr("Завершить", "Finish", "完成")},
    };
    // The result is a position in entries: 1 is Undo and 2 is Finish. Continue, or no choice at
    // all, changes nothing and the picking goes on.
    const std::optional<int> chosen = c.shell().exec_context_menu(entries, c.mapToGlobal(pos));
    auto& picks = c.tools.struct_line_points;
    if (chosen == 1 && !picks.empty()) {
        picks.pop_back();
        c.shell().show_status(tr("Выбрано точек: ", "Points selected: ", "已選擇點數：") +
                              QString::number(picks.size()));
        c.update();
    } else if (chosen == 2) {
        finish_build();
    }
}

// Fewer than two picks create nothing. The mode ends in every case, also after the error dialog.
void StructLineTool::finish_build() {
    DrawingWidget& c = canvas();
    const std::vector<PointPtr> picks = c.tools.struct_line_points;
    QString refusal;
    if (picks.size() >= 2) {
        try {
            ProjectDocument& doc = c.document();
            const double d = parse_number_or(doc.properties.survey_scale, 1000.0);
            // Scale 1000 gives a step of 2 m and 500 gives 1 m. The lower bound takes over below
            // 50, which keeps the step above zero for a zero or negative scale as well.
            const double step = std::max(0.1, d / 500.0);
            // Tested before a single point is made. The negated form also refuses an infinite or
            // NaN count.
            if (!(structural_line_point_count(picks, step) <= kMaxStructuralLinePoints)) {
                refusal = QString::fromUtf8(kTooManyLinePointsText);
            } else {
                StructuralLine record;
                record.base = picks;
                // The number follows the current list size, so it can repeat: with three lines
                // present and the first one deleted, the next line is number 3 again.
                record.generated =
                    densify_structural_line(picks, step, int(doc.structural_lines.size()) + 1);
                execute_command(doc, std::make_shared<CreateSL>(doc, c, std::move(record)));
                c.record_last_command(
                    tr("Создать структурную линию", "Create structural line", "創建結構線"),
                    QStringLiteral("menu_surface_create_structural_line"));
            }
        } catch (const std::exception& e) {
            c.shell().show_critical(tr("Ошибка", "Error", "錯誤"), QString::fromUtf8(e.what()));
        }
    }
    // Stopping comes before the refusal is shown, because stopped() blanks the status line and
    // would wipe the text.
    c.stop_struct_line_mode();
    if (!refusal.isEmpty())
        c.shell().show_status(refusal);
}

void StructLineTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& picks = canvas().tools.struct_line_points;
    if (step != OverlayStep::StructuralLineDrawn || picks.empty() || !ctx.state.valid)
        return;
    overlay::draw_chain(painter, ctx.state, picks, QPen(ctx.colors.struct_line_preview, 2));
    overlay::draw_pick_circles(painter, ctx.state, picks, 6, QPen(overlay::kRed, 3));
}

// ---- delete ----------------------------------------------------------------------------------

StructLineDeleteTool::StructLineDeleteTool(DrawingWidget& canvas)
    : Tool(canvas, ToolId::StructLineDelete) {}

void StructLineDeleteTool::started() { canvas().tools.struct_line_selected.reset(); }

void StructLineDeleteTool::stopped() { canvas().tools.struct_line_selected.reset(); }

void StructLineDeleteTool::right_press(const QPoint&) { delete_selection(); }

// Keeps the record itself instead of its index, so the deletion can still find it after the list
// has changed. A click on another line replaces the selection; a miss leaves it alone.
bool StructLineDeleteTool::left_press(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    const std::optional<int> index = pick_at(QPointF(event.pos));
    if (!index)
        return false;
    c.tools.struct_line_selected = c.document().structural_lines[std::size_t(*index)];
    c.shell().show_status(QStringLiteral("Выбрана структурная линия. ПКМ — подтвердить удаление"));
    c.update();
    return true;
}

// Compares widget-pixel distances over all base segments, so a line counts by its nearest segment.
// On equal distances the line earlier in the list wins, and a segment with a missing end is
// skipped.
std::optional<int> StructLineDeleteTool::pick_at(const QPointF& pos) const {
    DrawingWidget& c = canvas();
    const auto& lines = c.document().structural_lines;
    if (lines.empty())
        return std::nullopt;
    const SceneState st = c._build_scene_state();
    if (!st.valid)
        return std::nullopt;
    double best = std::numeric_limits<double>::infinity();
    std::optional<int> nearest;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& base = lines[i].base;
        for (std::size_t k = 0; k + 1 < base.size(); ++k) {
            if (!base[k] || !base[k + 1])
                continue;
            const double d = screen_geometry::distance_to_segment(
                pos, st.to_screen_point(*base[k]), st.to_screen_point(*base[k + 1]));
            if (d < best) {
                best = d;
                nearest = int(i);
            }
        }
    }
    if (nearest && best <= 10.0)
        return nearest;
    return std::nullopt;
}

// Checks the list first because DelSL throws for a record that is gone. With nothing selected, the
// right button just leaves the mode.
void StructLineDeleteTool::delete_selection() {
    DrawingWidget& c = canvas();
    ProjectDocument& doc = c.document();
    const auto& selected = c.tools.struct_line_selected;
    if (selected && structural_line_index(doc.structural_lines, *selected)) {
        const bool done = execute_command(doc, std::make_shared<DelSL>(doc, *selected));
        c.record_last_command(QStringLiteral("Удалить структурную линию"),
                              QStringLiteral("menu_surface_delete_structural_line"));
        c.shell().show_status(done ? QStringLiteral("Структурная линия удалена") : QString());
    }
    c.stop_delete_struct_line_mode();
}
