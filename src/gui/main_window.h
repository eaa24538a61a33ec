#pragma once

#include "core/app_context.h"
#include "core/ports.h"
#include "core/project_document.h"

#include <QMainWindow>

class DrawingWidget;
class QLabel;

// The program's one top-level window: owns the document, the settings and the canvas.
class MainWindow : public QMainWindow, public ShellPort {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // ShellPort
    void show_information(const QString& title, const QString& text) override;
    void show_warning(const QString& title, const QString& text) override;
    void show_critical(const QString& title, const QString& text) override;
    Answer ask_question(const QString& title, const QString& text, bool with_cancel,
                        Answer default_answer) override;
    QString get_open_file_name(const QString& caption, const QString& directory,
                               const QString& filter) override;
    QString get_save_file_name(const QString& caption, const QString& directory,
                               const QString& filter) override;
    void show_status(const QString& text, int timeout_ms = 0) override;
    QString tr(const QString& ru, const QString& en, const QString& zh) const override;
    GlobalSettings& settings() override { return settings_; }
    ViewToggles view_toggles() const override { return toggles_; }

    ProjectDocument& document() { return doc_; }
    DrawingWidget* drawing_widget() const { return drawing_widget_; }

private:
    ProjectDocument doc_;
    GlobalSettings settings_;
    ViewToggles toggles_;
    DrawingWidget* drawing_widget_ = nullptr;
};
