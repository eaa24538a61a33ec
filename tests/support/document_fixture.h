#pragma once

#include "core/models/project_document.h"
#include "support/fake_canvas.h"

#include <QTemporaryDir>

// A document and a canvas that records what the commands asked of it.
struct DocumentFixture {
    ProjectDocument doc;
    FakeCanvas canvas;

    PointPtr add(const QString& name, double east, double north, double height = 0.0) {
        PointPtr p = make_point(name, north, east, height);
        doc.points.push_back(p);
        return p;
    }
};

// The same with an open project named "site" in a temporary folder.
struct OpenProjectFixture : DocumentFixture {
    QTemporaryDir folder;

    OpenProjectFixture() {
        doc.properties.project_name = QStringLiteral("site");
        doc.properties.project_folder = folder.path();
    }
};
