#pragma once

#include "core/io/json_stream_writer.h"
#include "core/support/local_clock.h"
#include "core/models/project_document.h"

#include <QString>
#include <cstddef>

// Which of the two writers of the project file: Save keeps full point records for the
// triangles and every boundary; Save As writes vertex records, leaves out boundaries of
// fewer than three vertices and adds the global settings.
enum class ProjectFileForm { Save, SaveAs };

struct ProjectFileInput {
    const ProjectDocument& doc;
    ViewToggles toggles;
    const GlobalSettings* settings = nullptr;  // written by Save As only
    ProjectFileForm form = ProjectFileForm::Save;
    LocalDateTime when;                        // both dates of project_info
};

struct ProjectWriteStats {
    std::size_t triangles_found = 0;
    std::size_t triangles_written = 0;
};

// Streams the project file's JSON text to a sink in the layout of dump(4), each number in
// its shortest form. Throws on a non-finite number (nothing is written for it).
ProjectWriteStats write_project_json(JsonSink& sink, const ProjectFileInput& input);

// Writes the project file at path through QSaveFile; on any error the previous file is
// left as it was and the error is thrown (std::exception with a readable what()).
ProjectWriteStats write_project_file(const QString& path, const ProjectFileInput& input);
