// The themes' style sheets: every image they name is there, and the dialogs' spin boxes
// draw their arrow buttons in both themes (also the light input dialogs of the dark theme).
#include "gui/theme/theme.h"
#include "gui/dialogs/shell_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

TEST(Theme, EveryImageOfTheStyleSheetsExists) {
    for (bool dark : {false, true}) {
        const QString sheets = theme::window_style_sheet(dark) + theme::toolbar_style_sheet(dark) +
                               theme::dialog_style_sheet(dark);
        const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        int images = 0;
        for (auto it = url.globalMatch(sheets); it.hasNext(); ++images) {
            const QString file = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
            EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
        }
        // Up, down and the combo box's arrow; in the dark theme also the up and down arrows
        // of the light input dialogs.
        EXPECT_EQ(images, dark ? 5 : 3) << dark;
    }
}

// The arrows are drawn in the theme's text colour on the button's background.
TEST(Theme, SpinBoxArrowsAreDrawn) {
    for (bool dark : {false, true}) {
        QDialog dialog;
        dialog.setStyleSheet(theme::dialog_style_sheet(dark));
        auto* layout = new QVBoxLayout(&dialog);
        auto* spin = new QSpinBox;
        spin->setRange(1, 60);
        spin->setValue(30);
        layout->addWidget(spin);
        dialog.resize(200, 60);
        dialog.show();
        QApplication::processEvents();
        const QImage image = spin->grab().toImage();
        // The up button: the rightmost 16 pixels of the top half.
        const QColor arrow = dark ? Qt::white : Qt::black;
        int arrow_pixels = 0;
        for (int y = 1; y < image.height() / 2; ++y)
            for (int x = image.width() - 16; x < image.width() - 1; ++x) {
                const QColor c(image.pixel(x, y));
                arrow_pixels += qAbs(c.lightness() - arrow.lightness()) < 40;
            }
        EXPECT_GE(arrow_pixels, 6) << dark;
        dialog.hide();
    }
}

// The number input (the point-height dialog) stays light in the dark theme and keeps its
// arrow buttons, with and without the dialog's own style sheet.
TEST(Theme, NumberInputArrowsAreDrawnInTheDarkTheme) {
    for (const char* own : {"", "QDoubleSpinBox { color: #000000; background-color: #FFFFFF; }"}) {
        SCOPED_TRACE(own);
        QMainWindow window;
        window.setStyleSheet(theme::window_style_sheet(true));
        const NumberRequest request{QStringLiteral("h"), QStringLiteral("h"), 110.567, -10000.0,
                                    10000.0, 3, QString::fromUtf8(own)};
        NumberInputDialog dialog(request, &window);
        dialog.resize(300, 120);
        dialog.show();
        QApplication::processEvents();
        QDoubleSpinBox* spin = dialog.field();
        const QImage image = spin->grab().toImage();
        int arrow_pixels = 0;
        for (int y = 1; y < image.height() / 2; ++y)
            for (int x = image.width() - 16; x < image.width() - 1; ++x)
                arrow_pixels += QColor(image.pixel(x, y)).lightness() < 60;
        EXPECT_GE(arrow_pixels, 6);
        dialog.hide();
    }
}
