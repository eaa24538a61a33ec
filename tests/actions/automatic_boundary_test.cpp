// Surface > Create boundary automatically: its messages and failures.

#include "actions/surface_handlers.h"
#include "support/app_fixture.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

using Fixture = OpenAppFixture;

// Each block has its own fixture, so its boxes and contours start empty. Where no language is set,
// the expected messages are Russian.
TEST(AutomaticBoundary, MessagesAndFailures) {
    TempCwd cwd;
    {
        Fixture f;
        f.add("a", 0, 0);
        f.add("b", 1, 1);
        menu_surface_create_contour_auto(f.ctx);
        ASSERT_EQ(f.shell.boxes.size(), 1u);
        EXPECT_EQ(f.shell.boxes[0].kind, QStringLiteral("warning"));
        EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Нет данных"));
        EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Недостаточно точек для построения контура (минимум 3)"));
        EXPECT_TRUE(f.doc.completed_contours.empty());
    }
    {
        Fixture f;
        f.shell.global_settings.language = QStringLiteral("English");
        // Three points on one spot satisfy the minimum of three but span no outline, so this
        // reaches the second failure, which leaves nothing to undo.
        for (int i = 0; i < 3; ++i)
            f.add(QString::number(i), 5, 5);
        menu_surface_create_contour_auto(f.ctx);
        ASSERT_EQ(f.shell.boxes.size(), 1u);
        EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Failed"));
        EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Failed to determine outer boundary from points"));
        EXPECT_TRUE(f.doc.undo_stack.empty());
    }
    {
        Fixture f;
        f.doc.properties.project_folder.clear();
        // The points (0,0), (1,1) and (2,4) are not in line and would make a proper boundary, so
        // the emptied folder alone causes the refusal.
        for (int i = 0; i < 3; ++i)
            f.add(QString::number(i), i, i * i);
        menu_surface_create_contour_auto(f.ctx);
        ASSERT_EQ(f.shell.boxes.size(), 1u);
        EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Проект не открыт"));
    }
    {
        // Three collinear points still make a (degenerate) boundary.
        Fixture f;
        f.add("a", 0, 0);
        f.add("b", 1, 1);
        f.add("c", 2, 2);
        menu_surface_create_contour_auto(f.ctx);
        ASSERT_EQ(f.doc.completed_contours.size(), 1u);
        EXPECT_EQ(f.doc.completed_contours[0].size(), 3u);
        EXPECT_EQ(f.shell.boxes.back().text, QStringLiteral("Построен контур по 3 крайним точкам"));
        ASSERT_EQ(f.doc.surface_contours.size(), 1u);
        // The boundary is stored twice, as points in completed_contours and as point names in
        // surface_contours, here in the order along the line.
        EXPECT_EQ(f.doc.surface_contours[0].points, (QStringList{"a", "b", "c"}));
    }
}
