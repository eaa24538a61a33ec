#include "gui/application.h"

#include <gtest/gtest.h>

// The shell's tests run under the program's own application object, so an error that
// escapes an event handler takes the path it takes in the program.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
