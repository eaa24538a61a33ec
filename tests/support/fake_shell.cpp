/*
 * Plays the user's part in tests: a message box, file dialog, menu or number request is recorded
 * first and then answered at once, without waiting for input. Each kind of prompt takes from the
 * front of its own queue, so a test loads the answers in the order the code under test will ask.
 * Since recording comes before the queue is checked, a call that finds no answer prepared still
 * shows up in assertions.
 */
#include "support/fake_shell.h"

#include "core/support/language.h"

void FakeShell::show_information(const QString& title, const QString& text) {
    boxes.push_back({QStringLiteral("information"), title, text});
}
void FakeShell::show_warning(const QString& title, const QString& text) {
    boxes.push_back({QStringLiteral("warning"), title, text});
}
void FakeShell::show_critical(const QString& title, const QString& text) {
    boxes.push_back({QStringLiteral("critical"), title, text});
}
// The unnamed bool, with_cancel in the header, has no effect, so a queued answer is returned even
// if the box did not offer it.
ShellPort::Answer FakeShell::ask_question(const QString& title, const QString& text, bool,
                                          Answer default_answer) {
    boxes.push_back({QStringLiteral("question"), title, text});
    if (answers.empty())
        return default_answer;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}
QString FakeShell::get_open_file_name(const QString&, const QString& directory, const QString& filter) {
    dialog_directories.push_back(directory);
    dialog_filters.push_back(filter);
    if (open_file_names.empty())
        return {};
    QString f = open_file_names.front();
    open_file_names.pop_front();
    return f;
}
QString FakeShell::get_save_file_name(const QString&, const QString& directory, const QString& filter) {
    dialog_directories.push_back(directory);
    dialog_filters.push_back(filter);
    if (save_file_names.empty())
        return {};
    QString f = save_file_names.front();
    save_file_names.pop_front();
    return f;
}
QString FakeShell::get_existing_directory(const QString&, const QString& directory) {
    // Adds a folder but no filter, as get_save_file_choice does, so after either call the same
    // index in dialog_directories and dialog_filters may belong to different dialogs.
    dialog_directories.push_back(directory);
    if (directories.empty())
        return {};
    QString f = directories.front();
    directories.pop_front();
    return f;
}
SaveFileChoice FakeShell::get_save_file_choice(const QString& caption, const QString& directory,
                                               const QString& filter,
                                               const QString& initial_filter) {
    dialog_directories.push_back(directory);
    save_file_choice_calls.push_back({caption, directory, filter, initial_filter});
    if (save_file_choices.empty())
        return {};
    SaveFileChoice c = save_file_choices.front();
    save_file_choices.pop_front();
    return c;
}
// Separators keep their place as "-", so a position in this list is also the index to give as a
// menu answer.
QStringList FakeShell::ContextMenuCall::texts() const {
    QStringList out;
    for (const ContextMenuEntry& e : entries)
        out << (e.separator ? QStringLiteral("-") : e.text);
    return out;
}
std::optional<int> FakeShell::exec_context_menu(const std::vector<ContextMenuEntry>& entries,
                                                const QPoint& global_pos,
                                                const QString& style_sheet) {
    context_menus.push_back({entries, global_pos, style_sheet});
    std::optional<int> answer;
    if (context_menu_handler) {
        // The handler gets a reference into context_menus, valid only until another menu is
        // recorded. While a handler is set, the queue is left untouched.
        answer = context_menu_handler(context_menus.back());
    } else if (!context_menu_answers.empty()) {
        answer = context_menu_answers.front();
        context_menu_answers.pop_front();
    }
    // The range check must come before the indexing below: with three entries, -1 and 3 end here
    // and 2 goes on. A refused answer has already left the queue.
    if (!answer || *answer < 0 || *answer >= int(entries.size()))
        return std::nullopt;
    const ContextMenuEntry& chosen = entries[std::size_t(*answer)];
    if (chosen.separator || !chosen.enabled)
        return std::nullopt;
    return answer;
}
std::optional<double> FakeShell::ask_number(const NumberRequest& request) {
    number_requests.push_back(request);
    if (number_answers.empty())
        return std::nullopt;
    // An empty optional in the queue cancels just one request: with {nullopt, 2.5} the first call
    // cancels and the second returns 2.5.
    const std::optional<double> a = number_answers.front();
    number_answers.pop_front();
    return a;
}
void FakeShell::show_status(const QString& text, int timeout_ms) {
    statuses << text;
    status_timeouts.push_back(timeout_ms);
}
QString FakeShell::tr(const QString& ru, const QString& en, const QString& zh) const {
    return choose_translation(global_settings.language, ru, en, zh);
}
void FakeShell::set_window_title(const QString& title) { titles << title; }
// Unlike the dialogs above, this leaves no record; only the shrinking queue shows a call.
bool FakeShell::edit_project_properties() {
    if (properties_results.empty())
        return false;
    bool r = properties_results.front();
    properties_results.pop_front();
    return r;
}
std::vector<FakeShell::Box> FakeShell::boxes_of(const QString& kind) const {
    std::vector<Box> out;
    for (const Box& b : boxes)
        if (b.kind == kind)
            out.push_back(b);
    return out;
}
