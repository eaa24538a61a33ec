/*
 * Checks what happens to an error nobody handled: crash_hook writes it as a framed block to the
 * debug log and shows a message box, while error_repr renders an exception as text. The tests
 * replace the box with a function of their own and work in a temporary directory, so the log they
 * read back holds only their own blocks. The box function is shared by the whole process, so it
 * must be set before the error is raised and reset before whatever it refers to goes away.
 */
#include "core/support/debug_log.h"
#include "core/support/error_repr.h"
#include "gui/crash_hook.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace {

// Records title and text of each box while it is in scope. The installed function captures this,
// so the object must not be copied or moved. The reset sits in the destructor so that it also runs
// when an ASSERT leaves the test early.
struct BoxRecorder {
    std::vector<std::pair<QString, QString>> boxes;
    BoxRecorder() {
        crash_hook::set_box_function(
            [this](const QString& title, const QString& text) { boxes.emplace_back(title, text); });
    }
    ~BoxRecorder() { crash_hook::reset_box_function(); }
};

QByteArray log_bytes(const TempCwd& cwd) { return cwd.read(debug_log::file_name()); }

TEST(ErrorRepr, TypeAndQuotedMessage) {
    EXPECT_EQ(error_repr(std::runtime_error("bad value")), QString("std::runtime_error('bad value')"));
    // The message stands in single quotes, so an apostrophe inside it gets a backslash: it's
    // becomes 'it\'s'.
    EXPECT_EQ(error_repr(std::invalid_argument("it's")),
              QString("std::invalid_argument('it\\'s')"));
    try {
        throw std::out_of_range("index 3");
    } catch (...) {
        EXPECT_EQ(current_exception_repr(), QString("std::out_of_range('index 3')"));
    }
    try {
        // An int has neither what() nor an exception type to name, so a fixed type and message
        // take their place.
        throw 42;
    } catch (...) {
        EXPECT_EQ(current_exception_repr(), QString("UnknownError('non-standard exception')"));
    }
}

TEST(CrashHook, TwoErrorsGiveTwoFramedBlocksAndTwoBoxes) {
    TempCwd cwd;
    BoxRecorder rec;
    // false tells the caller that the body threw; the exception itself goes no further.
    EXPECT_FALSE(crash_hook::run_guarded([] { throw std::runtime_error("первая ошибка"); }));
    EXPECT_FALSE(crash_hook::run_guarded([] { throw std::logic_error("second"); }));
    // A block is an empty line, the tagged line and another empty line. Two errors therefore leave
    // two empty lines between them, and the second block is appended, not written over the first.
    EXPECT_EQ(log_bytes(cwd),
              QByteArray("\n[UNCAUGHT] std::runtime_error: первая ошибка\n\n"
                         "\n[UNCAUGHT] std::logic_error: second\n\n"));
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].first, QString("Ошибка"));
    EXPECT_EQ(rec.boxes[0].second, QString("Необработанная ошибка: первая ошибка"));
    EXPECT_EQ(rec.boxes[1].second, QString("Необработанная ошибка: second"));
}

TEST(CrashHook, ReportWithTraceKeepsFirstLineOnTheTag) {
    TempCwd cwd;
    BoxRecorder rec;
    crash_hook::report_uncaught("ValueError", "boom", {"  at a()", "  at b()"});
    // The tag is followed by one space and the first trace line with its own two-space indent,
    // hence three spaces. The error line moves to the end of the block.
    EXPECT_EQ(log_bytes(cwd), QByteArray("\n[UNCAUGHT]   at a()\n  at b()\nValueError: boom\n\n"));
    EXPECT_EQ(crash_hook::error_report("T", "m", {"x"}), QString("x\nT: m\n"));
}

TEST(CrashHook, GuardedRunReturnsTrueWithoutError) {
    TempCwd cwd;
    BoxRecorder rec;
    int calls = 0;
    EXPECT_TRUE(crash_hook::run_guarded([&] { ++calls; }));
    // guarded() only wraps the function; the trailing () runs it. run_guarded() calls its argument
    // at once.
    crash_hook::guarded([&] { ++calls; })();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(QFile::exists(debug_log::file_name()));
}

TEST(CrashHook, NonStandardErrorsAreReportedToo) {
    TempCwd cwd;
    BoxRecorder rec;
    crash_hook::run_guarded([] { throw 7; });
    EXPECT_EQ(log_bytes(cwd), QByteArray("\n[UNCAUGHT] UnknownError: non-standard exception\n\n"));
    ASSERT_EQ(rec.boxes.size(), 1u);
}

TEST(CrashHook, ErrorsWhileTheBoxIsOpenAreOnlyLogged) {
    TempCwd cwd;
    int boxes = 0;
    // If the nested errors opened boxes too, this function would call itself without end. The
    // three log blocks are the first error plus the two raised in here.
    crash_hook::set_box_function([&](const QString&, const QString&) {
        ++boxes;
        // Events delivered by the box's own loop fail again.
        crash_hook::run_guarded([] { throw std::runtime_error("again"); });
        crash_hook::run_guarded([] { throw std::runtime_error("again"); });
    });
    crash_hook::run_guarded([] { throw std::runtime_error("first"); });
    crash_hook::reset_box_function();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(log_bytes(cwd).count("[UNCAUGHT]"), 3);
}

TEST(CrashHook, ABoxThatFailsDoesNotEscape) {
    TempCwd cwd;
    crash_hook::set_box_function([](const QString&, const QString&) {
        throw std::runtime_error("no display");
    });
    EXPECT_NO_THROW(crash_hook::run_guarded([] { throw std::runtime_error("x"); }));
    crash_hook::reset_box_function();
    // The next error shows its box again.
    BoxRecorder rec;
    // The mark that a box is open has to be cleared even when the box throws; otherwise this error
    // would only be logged and rec.boxes would stay empty.
    crash_hook::run_guarded([] { throw std::runtime_error("y"); });
    EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST(CrashHook, UnwritableLogIsSilent) {
    TempCwd cwd;
    BoxRecorder rec;
    // A directory under the log's name makes opening it for writing fail for any user. The box
    // must still appear, and nothing may be printed in place of the log.
    ASSERT_TRUE(QDir(cwd.path()).mkdir(debug_log::file_name()));  // root may write anywhere
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    crash_hook::run_guarded([] { throw std::runtime_error("lost"); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].second, QString("Необработанная ошибка: lost"));
}

TEST(CrashHook, TerminateBlockCarriesTraceAndError) {
    try {
        throw std::runtime_error("fatal");
    } catch (...) {
        // The text is built from the exception being handled, so the call has to stay inside the
        // catch block.
        const QString block = crash_hook::terminate_block_text();
        EXPECT_TRUE(block.startsWith("\n[UNCAUGHT] ")) << block.toStdString();
        EXPECT_TRUE(block.endsWith("\nstd::runtime_error: fatal\n\n")) << block.toStdString();
        EXPECT_GT(block.count(QStringLiteral("  at ")), 0);
    }
}

TEST(CrashHookDeathTest, TerminateLogsTheBlockAndAborts) {
    TempCwd cwd;
    // The block runs in a child process, so its terminate handler does not replace the one here.
    // The empty pattern accepts any stderr output; the proof is the log the child leaves in the
    // directory. Calling std::terminate() inside the catch keeps the exception current for the
    // handler.
    EXPECT_DEATH(
        {
            crash_hook::install_terminate_handler();
            try {
                throw std::runtime_error("escaped");
            } catch (...) {
                std::terminate();
            }
        },
        "");
    const QByteArray log = log_bytes(cwd);
    EXPECT_TRUE(log.startsWith("\n[UNCAUGHT] ")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\nstd::runtime_error: escaped\n\n")) << log.toStdString();
}

}  // namespace
