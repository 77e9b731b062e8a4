// Where a window's rows live. Qt weighs every widget it repaints against each sibling above it,
// so thousands of rows side by side cost thousands of steps for every row that changed. Stacked
// rows go into blocks of a few rows, and blocks into groups, each only as large as what it holds:
// a changed row meets a few dozen siblings whatever the number of rows, and a row out of sight
// is never painted.
#pragma once

#include <QWidget>

#include <vector>

namespace zelvanta::forms
{

// A container of rows. What is placed in it keeps its place in the rows pane's coordinates;
// the block grows (and moves) to hold it.
class RowBlock : public QWidget
{
public:
    explicit RowBlock(QWidget* parent);
    // Where this block's (0, 0) lies in the rows pane.
    QPoint origin() const;
    // Grows to hold `child`, which has just been placed in it, and so do the blocks around it.
    void hold(QWidget* child);
};

// The pane of a window's rows, in the window's client coordinates. Element 0 of each row array
// lies in it as designed; stacked elements go into its blocks.
class RowsPane : public QWidget
{
public:
    static constexpr int RowsPerBlock = 32;
    static constexpr int BlocksPerGroup = 32;

    explicit RowsPane(QWidget* parent);
    // The block that row `row` (>= 1) goes into.
    QWidget* blockFor(int row);
    // Drops the blocks that hold no row any more, from the last one back.
    void dropEmptyBlocks();
    // Destroys every stacked row and its blocks, the rows first. Qt sweeps all that lies below a
    // widget it destroys, so a tree destroyed from the top would visit each row once per level
    // above it.
    void dropStackedRows();

private:
    std::vector<RowBlock*> m_groups;
    std::vector<RowBlock*> m_blocks;
};

// Where element `row` of a row array whose element 0 lies in `parent` is made.
QWidget* rowParent(QWidget* parent, int row);
// After elements were destroyed: drops what held them, if anything.
void rowsDropped(QWidget* parent);

} // namespace zelvanta::forms
