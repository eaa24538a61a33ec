#include "gui/application.h"
#include "gui/crash_hook.h"
#include "gui/startup.h"

int main(int argc, char** argv) {
    startup::apply_working_directory(startup::executable_folder());
    crash_hook::install_terminate_handler();
    Application app(argc, argv);
    return startup::run(startup::default_hooks());
}
