#pragma once

#include "actions/shell_port.h"

#include <QDialog>
#include <vector>

class QAction;
class QDoubleSpinBox;
class QLabel;
class QMenu;

// The small modal number-input dialog of the shell: a label over a right-aligned decimal
// field with the request's range and decimals, and OK and Cancel.
class NumberInputDialog : public QDialog {
    Q_OBJECT
public:
    explicit NumberInputDialog(const NumberRequest& request, QWidget* parent = nullptr);

    double value() const;
    QLabel* label() const { return label_; }
    QDoubleSpinBox* field() const { return field_; }

private:
    QLabel* label_ = nullptr;
    QDoubleSpinBox* field_ = nullptr;
};

// Fills a menu with the entries in order and returns one action per entry (separators
// included), so that the chosen action maps back to its entry's index. Texts are shown
// as given: an ampersand is not taken for a shortcut marker.
std::vector<QAction*> fill_context_menu(QMenu& menu, const std::vector<ContextMenuEntry>& entries);
