#pragma once

#include "actions/shell_port.h"

#include <QString>

// Texts that the export handlers share.

// The line a success box adds when n areas were exported with their outline only,
// because their pattern would have been too large to build.
inline QString skipped_patterns_line(const ShellPort& shell, int n) {
    return shell
        .tr(QStringLiteral("Узоры не построены для %1 площадей (слишком мелкий масштаб)."),
            QStringLiteral("Patterns skipped for %1 areas (scale too small)."),
            QStringLiteral("%1 個區域未生成圖案（比例尺過小）。"))
        .arg(n);
}
