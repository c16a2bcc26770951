/*
 * Checks that a CachedLayer installed on each row of a column repaints only the row whose content
 * changed, and that rows still obey their layout's stretch and alignment. The Column fixture
 * builds a window of four label rows plus a time row holding a ticking label, installs a layer on
 * every row, shows the window and settles it. Tests then change text or size, settle again, and
 * compare per-row render counts or geometry.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

#include "widgets/backdrop/CachedLayer.h"

namespace {

// A column of rows like the player's details: one row holds a label that ticks.
struct Column {
    // Owns the window; the rows, layouts and labels are its children and are freed with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QList<QWidget*> rows;
    QLabel* ticking = nullptr;

    Column()
    {
        window->resize(320, 400);
        auto* column = new QVBoxLayout(window.get());
        for (int i = 0; i < 4; ++i) {
            auto* row = new QLabel(QStringLiteral("Row %1").arg(i), window.get());
            // Row 2 gets stretch factor 1 and row 1 is centred horizontally, so the second test
            // can see both survive a resize.
            column->addWidget(row, i == 2 ? 1 : 0, i == 1 ? Qt::AlignHCenter : Qt::Alignment());
            rows.append(row);
        }
        auto* timeRow = new QWidget(window.get());
        auto* times = new QHBoxLayout(timeRow);
        ticking = new QLabel(QStringLiteral("0:01"), timeRow);
        times->addWidget(ticking);
        times->addStretch(1);
        times->addWidget(new QLabel(QStringLiteral("3:00"), timeRow));
        column->addWidget(timeRow);
        rows.append(timeRow);
        for (QWidget* row : rows)
            CachedLayer::install(row);
        window->show();
        settle();
    }

    // Runs pending events, flushes layout requests so geometry is current, then grabs the window
    // to force a paint that the layers count.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        (void)window->grab();
    }

    QList<int> renders() const
    {
        QList<int> counts;
        for (QWidget* row : rows)
            counts.append(CachedLayer::of(row)->renders());
        return counts;
    }
};

} // namespace

TEST(CachedLayerTest, ALabelThatTicksRendersOnlyItsOwnPart)
{
    Column column;
    const QList<int> before = column.renders();
    for (int second = 2; second <= 4; ++second) {
        column.ticking->setText(QStringLiteral("0:0%1").arg(second));
        column.settle();
    }
    const QList<int> after = column.renders();
    for (int i = 0; i < column.rows.size() - 1; ++i)
        EXPECT_EQ(after[i], before[i]) << "row " << i << " rendered again";
    // Three ticks (2, 3, 4) mean exactly three more renders of the time row, which holds the
    // ticking label.
    EXPECT_EQ(after.last(), before.last() + 3);
}

TEST(CachedLayerTest, PartsStillFollowTheirLayout)
{
    Column column;
    const QRect stretched = column.rows[2]->geometry();
    const int centred = column.rows[1]->geometry().center().x();
    column.window->resize(400, 600);
    column.settle();
    EXPECT_GT(column.rows[2]->height(), stretched.height()) << "the stretch was kept";
    EXPECT_NEAR(column.rows[1]->geometry().center().x(), 200, 1) << "the alignment was kept";
    EXPECT_NE(column.rows[1]->geometry().center().x(), centred);

    const int narrow = column.ticking->width();
    column.ticking->setText(QStringLiteral("1:00:00 and more"));
    column.settle();
    EXPECT_GT(column.ticking->width(), narrow);
    // Assumes equal left and right margins; rows without an alignment span the whole content
    // width.
    const int full = column.window->width() - 2 * column.window->layout()->contentsMargins().left();
    EXPECT_EQ(column.rows.last()->width(), full);
    EXPECT_EQ(column.rows[0]->width(), full);
}
