// The application object's catch-all: an error escaping a handler reaches the crash hook
// through the real Application and the program goes on.
#include "core/support/debug_log.h"
#include "gui/application.h"
#include "gui/crash_hook.h"
#include "support/temp_cwd.h"

#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Throws from inside Qt's event delivery, so the test body has no place to catch it: only code
// between the event loop and the handler can.
class ThrowingWidget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("press failed"); }
};

}  // namespace

TEST(Application, ErrorsFromAMousePressAndATimerReachTheHookAndTheLoopGoesOn) {
    // The test binary's main must have created an Application; with a plain QApplication the
    // errors below would not be routed to the hook.
    ASSERT_NE(dynamic_cast<Application*>(QCoreApplication::instance()), nullptr);
    TempCwd cwd;
    std::vector<QString> boxes;
    // The function refers to the local vector, so it is reset before the first ASSERT that could
    // leave the test early.
    crash_hook::set_box_function([&](const QString& title, const QString& text) {
        boxes.push_back(title + QLatin1Char('|') + text);
    });

    ThrowingWidget widget;
    widget.resize(100, 100);
    widget.show();
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));

    bool after = false;
    QTimer::singleShot(0, [] { throw std::logic_error("timer failed"); });
    QTimer::singleShot(5, [&] { after = true; });
    // Runs the event loop long enough for both timers. The second is due 5 ms in, so it fires only
    // if the loop survived the first one's exception.
    QTest::qWait(50);
    crash_hook::reset_box_function();

    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], QStringLiteral("Ошибка|Необработанная ошибка: press failed"));
    EXPECT_EQ(boxes[1], QStringLiteral("Ошибка|Необработанная ошибка: timer failed"));
    EXPECT_TRUE(after);  // the timers after the failing one still ran
    const QByteArray log = cwd.read(debug_log::file_name());
    EXPECT_TRUE(log.contains("[UNCAUGHT] std::runtime_error: press failed")) << log.toStdString();
    EXPECT_TRUE(log.contains("[UNCAUGHT] std::logic_error: timer failed")) << log.toStdString();
}
