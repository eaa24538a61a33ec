/*
 * Builds the shell's number prompt from a NumberRequest and fills a context menu from a list of
 * entries. Running exec is left to the caller, which then reads value() or looks up the chosen
 * action.
 */
#include "gui/dialogs/shell_dialogs.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

NumberInputDialog::NumberInputDialog(const NumberRequest& request, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(request.title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (!request.style_sheet.isEmpty())
        setStyleSheet(request.style_sheet);

    label_ = new QLabel(request.label, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    field_ = new QDoubleSpinBox(this);
    // Decimals are set first because the spin box rounds its range and value to the decimals in
    // force at that moment: at the default of 2, a value of 1.234 would be kept as 1.23.
    field_->setDecimals(request.decimals);
    field_->setRange(request.minimum, request.maximum);
    field_->setValue(request.value);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setBuddy(field_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(field_);
    layout->addWidget(buttons);
    field_->setFocus();
    field_->selectAll();
}

double NumberInputDialog::value() const { return field_->value(); }

std::vector<QAction*> fill_context_menu(QMenu& menu, const std::vector<ContextMenuEntry>& entries) {
    std::vector<QAction*> actions;
    actions.reserve(entries.size());
    for (const ContextMenuEntry& entry : entries) {
        if (entry.separator) {
            // A separator takes a slot too, so index i of the result stays entry i.
            actions.push_back(menu.addSeparator());
            continue;
        }
        QString text = entry.text;
        // Qt reads a single & as a shortcut marker and draws && as one &, so "A&B" is passed on as
        // "A&&B".
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = menu.addAction(text);
        a->setEnabled(entry.enabled);
        actions.push_back(a);
    }
    return actions;
}
