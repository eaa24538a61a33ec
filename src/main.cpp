#include "gui/application.h"
#include "gui/crash_hook.h"
#include "gui/startup.h"

#include <clocale>

int main(int argc, char** argv) {
    startup::apply_working_directory(startup::executable_folder());
    crash_hook::install_terminate_handler();
    Application app(argc, argv);
    // Qt takes the user's locale for the C library too; file numbers are always read and
    // written with a decimal point, whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    return startup::run(startup::default_hooks());
}
