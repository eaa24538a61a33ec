// Worker-painted frame parts and the images they paint into.
#include "canvas/layer_jobs.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

// A frame with more parts than any frame had before gets an image for each; the images
// handed out earlier stay where they are while later ones are added, and the next frame
// uses them again.
TEST(LayerBufferPool, AsManyImagesAsTheFrameAsksForAndNoneMoves) {
    LayerBufferPool pool;
    const QRect rect(0, 0, 40, 30);
    std::vector<QImage*> first_frame;
    struct Frame { int parts; std::size_t pool_size; };
    for (const Frame& f : {Frame{3, 3}, Frame{40, 40}, Frame{12, 40}}) {
        pool.begin_frame();
        std::deque<LayerJob> jobs;
        std::vector<QImage*> handed;
        for (int k = 0; k < f.parts; ++k) {
            QImage& image = pool.next();
            handed.push_back(&image);
            jobs.emplace_back(image, rect, 1.0, false, [k](QPainter& p) {
                p.fillRect(QRect(k, 0, 1, 30), Qt::black);
            });
        }
        QImage frame(rect.size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::white);
        {
            QPainter painter(&frame);
            for (LayerJob& job : jobs)
                job.draw_into(painter);
        }
        for (int x = 0; x < rect.width(); ++x)
            EXPECT_EQ(frame.pixelColor(x, 15), x < f.parts ? QColor(Qt::black) : QColor(Qt::white))
                << f.parts << " parts, x " << x;
        EXPECT_EQ(std::set<QImage*>(handed.begin(), handed.end()).size(), std::size_t(f.parts));
        EXPECT_EQ(pool.size(), f.pool_size);
        if (first_frame.empty())
            first_frame = handed;
        else
            EXPECT_TRUE(std::equal(first_frame.begin(), first_frame.end(), handed.begin()));
    }
}
