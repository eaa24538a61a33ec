#pragma once

#include "actions/app_context.h"

// The status-bar note of a menu entry whose feature is not built yet.
inline void report_not_built(AppContext& ctx, const QString& what) {
    ctx.shell.show_status(ctx.shell.tr(QStringLiteral("Функция пока недоступна: ") + what,
                                       QStringLiteral("Not available yet: ") + what,
                                       QStringLiteral("尚不可用：") + what),
                          5000);
}
