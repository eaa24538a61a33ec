#pragma once

#include "support/external_program.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

// Independent readers of written drawings: ezdxf through /usr/bin/python3 and GDAL's
// ogrinfo, run as programs, plus a plain tag reader. A missing reader fails the test
// with a message naming the package; it never skips.
namespace dxf_external {

using external_program::run;

// What tests/exchange/dxf_readback.py reports of a file; an empty object after a failure
// that has been reported.
inline nlohmann::json ezdxf_readback(const QString& path) {
    const QString script = QStringLiteral(MIRVEL_TEST_DATA "/../exchange/dxf_readback.py");
    const external_program::Run r = run(QStringLiteral("/usr/bin/python3"), {script, path});
    if (!r.found) {
        ADD_FAILURE() << "/usr/bin/python3 cannot be started: install python3 and python3-ezdxf "
                         "(scripts_common.sh lists them)";
        return nlohmann::json::object();
    }
    if (r.exit_code == 3) {
        ADD_FAILURE() << "ezdxf is missing: install python3-ezdxf (scripts_common.sh lists it)\n"
                      << r.err.toStdString();
        return nlohmann::json::object();
    }
    if (r.exit_code != 0) {
        ADD_FAILURE() << "ezdxf could not read " << path.toStdString() << " (exit " << r.exit_code
                      << "):\n" << r.err.toStdString();
        return nlohmann::json::object();
    }
    try {
        return nlohmann::json::parse(r.out.toStdString());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "dxf_readback.py printed no JSON: " << e.what();
        return nlohmann::json::object();
    }
}

// ogrinfo's summary of the file: exit code 0 and the feature count of its one layer, or -1
// after a failure that has been reported.
inline long long ogr_feature_count(const QString& path, bool utf8) {
    QStringList args{QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so")};
    if (utf8)
        args << QStringLiteral("--config") << QStringLiteral("DXF_ENCODING") << QStringLiteral("UTF-8");
    args << path;
    const external_program::Run r = run(QStringLiteral("ogrinfo"), args);
    if (!r.found) {
        ADD_FAILURE() << "ogrinfo cannot be started: install gdal-bin (scripts_common.sh lists it)";
        return -1;
    }
    if (r.exit_code != 0) {
        ADD_FAILURE() << "ogrinfo failed on " << path.toStdString() << ":\n"
                      << r.err.toStdString() << r.out.toStdString();
        return -1;
    }
    const QString text = QString::fromUtf8(r.out);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Feature Count: (\\d+)")).match(text);
    if (!m.hasMatch()) {
        ADD_FAILURE() << "ogrinfo printed no feature count:\n" << text.toStdString();
        return -1;
    }
    return m.captured(1).toLongLong();
}

// Every Text field ogrinfo reads from the file, in feature order.
inline QStringList ogr_texts(const QString& path, bool utf8) {
    QStringList args{QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q")};
    if (utf8)
        args << QStringLiteral("--config") << QStringLiteral("DXF_ENCODING") << QStringLiteral("UTF-8");
    args << path;
    const external_program::Run r = run(QStringLiteral("ogrinfo"), args);
    if (!r.found || r.exit_code != 0) {
        ADD_FAILURE() << "ogrinfo could not list " << path.toStdString() << ":\n" << r.err.toStdString();
        return {};
    }
    QStringList texts;
    const QRegularExpression field(QStringLiteral("^\\s*Text \\(String\\) = (.*)$"));
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = field.match(line);
        if (m.hasMatch())
            texts << m.captured(1);
    }
    return texts;
}

// One group code and its value line.
struct Tag {
    int code;
    std::string value;
};

// The file's tags as written (values untrimmed except for the line end).
inline std::vector<Tag> read_tags(const QString& path) {
    std::vector<Tag> tags;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return tags;
    while (!f.atEnd()) {
        QByteArray code = f.readLine();
        QByteArray value = f.readLine();
        if (value.endsWith('\n'))
            value.chop(1);
        tags.push_back({code.trimmed().toInt(), value.toStdString()});
    }
    return tags;
}

}  // namespace dxf_external
