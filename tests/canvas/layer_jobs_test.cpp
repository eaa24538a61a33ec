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

// The TIN's parts are split without visiting the edges; the split must be the balanced
// one exactly, or the merged parts (and so the frame's pixels) would change.
TEST(PartRanges, EvenRangesAreTheBalancedRangesOfEqualWeights) {
    struct Case { std::size_t n; int parts; };
    const Case cases[] = {{0, 4}, {1, 1}, {1, 8}, {5, 0}, {5, -1}, {7, 3}, {8, 3}, {9, 3},
                          {3, 8}, {11, 11}, {12, 11}, {100, 7}, {1000, 12}, {37525, 8},
                          {300200, 8}, {2996001, 8}, {999999, 13}, {1 << 20, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(even_ranges(c.n, c.parts),
                  balanced_ranges(c.n, c.parts, [](std::size_t) { return 1.0; }))
            << c.n << " items in " << c.parts << " parts";
    for (std::size_t n = 0; n < 300; ++n)
        for (int parts = 1; parts < 14; ++parts)
            ASSERT_EQ(even_ranges(n, parts),
                      balanced_ranges(n, parts, [](std::size_t) { return 1.0; }))
                << n << " items in " << parts << " parts";
}
