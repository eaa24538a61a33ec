#pragma once

#include <QString>
#include <optional>

// Command names as the canvas's context menu shows them: recorded names and the commands'
// own names come in whatever language their writers used (often fixed Russian); these
// rules bring them into the current language.
namespace command_names {

// The lower-case phrase of a command or view action, keyed by its Russian name
// ("Панорамирование" gives "pan" in English); other names come back unchanged, no value
// gives the empty text.
QString localize_command_name(const QString& language, const std::optional<QString>& name);

// The name of the 27-row table in the current language: a name equal to any of a row's
// three texts becomes that row's text (the first matching row counts); any other name
// comes back unchanged.
QString display_name(const QString& language, const QString& name);

// The Undo entry's name for the command on top of the undo stack: the prefix rules
// (a point created, a TIN, points or boundaries deleted, a boundary made by hand or
// automatically, told apart by the last recorded command), then the table, then the
// phrase lookup.
QString undo_name(const QString& language, const QString& top_name, const QString& last_command_name);

// "Повторить: {}" with the recorded name through the table, or "-" for none.
QString repeat_entry_text(const QString& language, const QString& last_command_name);
// "Отменить: {}" with the Undo name, or "-" when the undo stack is empty.
QString undo_entry_text(const QString& language, const std::optional<QString>& top_name,
                        const QString& last_command_name);

}  // namespace command_names
