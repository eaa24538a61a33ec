#include "canvas/tools/edge_flip_tool.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/tool_registry.h"
#include "core/support/debug_log.h"
#include "core/support/number_format.h"

namespace {

void log_line(const QString& text) {
    try {
        debug_log::line(text);
    } catch (...) {
    }
}

// "[CLICK] screen=(x,y) world=(N=..,E=..)", or "world=None" without points.
void log_click(const ToolEvent& event) {
    try {
        QString text = QStringLiteral("[CLICK] screen=(%1,%2)").arg(event.pos.x()).arg(event.pos.y());
        if (const auto& w = event.world())
            text += QStringLiteral(" world=(N=%1,E=%2)")
                        .arg(fixed_text(w->first, 6), fixed_text(w->second, 6));
        else
            text += QStringLiteral(" world=None");
        debug_log::line(text);
    } catch (...) {
    }
}

}  // namespace

EdgeFlipTool::EdgeFlipTool(DrawingWidget& canvas) : Tool(canvas, ToolId::EditEdge) {}

void EdgeFlipTool::started() {
    DrawingWidget& c = canvas();
    c.tools.edge_preview.reset();
    // The canvas takes the keyboard, so that keys reach the tool.
    try {
        c.setFocus(Qt::OtherFocusReason);
        c.activateWindow();
    } catch (...) {
    }
    c.shell().show_status(QStringLiteral("Выберите ребро TIN (ЛКМ). ПКМ — выход"));
    log_line(QStringLiteral("[UI] start_edit_edge_mode enabled"));
}

void EdgeFlipTool::stopped() {
    DrawingWidget& c = canvas();
    c.tools.edge_preview.reset();
    c.shell().show_status(QString());
    log_line(QStringLiteral("[UI] stop_edit_edge_mode disabled"));
}

bool EdgeFlipTool::press(const ToolEvent& event) {
    if (event.button == Qt::RightButton) {
        cancel();
        return true;
    }
    if (event.button == Qt::LeftButton)
        log_click(event);
    return false;  // picking the edge comes with the flip itself
}

void EdgeFlipTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& preview = canvas().tools.edge_preview;
    if (step != OverlayStep::EdgeFlipPreview || !preview || !ctx.state.valid)
        return;
    const SceneState& st = ctx.state;
    painter.setBrush(Qt::NoBrush);
    if (preview->p1 && preview->p2) {
        painter.setPen(QPen(QColor(255, 140, 0), 3));
        painter.drawLine(st.to_screen_point(*preview->p1), st.to_screen_point(*preview->p2));
    }
    if (preview->opp1 && preview->opp2) {
        painter.setPen(QPen(QColor(255, 0, 255), 2, Qt::DashLine));
        painter.drawLine(st.to_screen_point(*preview->opp1), st.to_screen_point(*preview->opp2));
    }
}
