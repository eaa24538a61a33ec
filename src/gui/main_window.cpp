#include "gui/main_window.h"

#include "canvas/drawing_widget.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Mirvel - Velmora v.2.0 Kovra"));
    drawing_widget_ = new DrawingWidget(doc_, *this, this);
    setCentralWidget(drawing_widget_);
}

MainWindow::~MainWindow() = default;

void MainWindow::show_information(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
void MainWindow::show_warning(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
void MainWindow::show_critical(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
ShellPort::Answer MainWindow::ask_question(const QString& title, const QString& text,
                                           bool with_cancel, Answer default_answer) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (with_cancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, title, text, buttons, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_answer == Answer::Yes  ? QMessageBox::Yes
                         : default_answer == Answer::No ? QMessageBox::No
                                                        : QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}
QString MainWindow::get_open_file_name(const QString& caption, const QString& directory,
                                       const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, directory, filter);
}
QString MainWindow::get_save_file_name(const QString& caption, const QString& directory,
                                       const QString& filter) {
    return QFileDialog::getSaveFileName(this, caption, directory, filter);
}
void MainWindow::show_status(const QString& text, int timeout_ms) {
    statusBar()->showMessage(text, timeout_ms);
}
QString MainWindow::tr(const QString& ru, const QString& en, const QString& zh) const {
    const QString lang = settings_.language.trimmed().toLower();
    if (lang.isEmpty() || lang.contains(QStringLiteral("рус")))
        return ru;
    if (lang.contains(QStringLiteral("eng")) || lang.contains(QStringLiteral("англ")))
        return en;
    if (lang.contains(QStringLiteral("китай")) || lang.contains(QStringLiteral("中")))
        return zh;
    return ru;
}
