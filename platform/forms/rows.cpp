#include "platform/forms/rows.h"

namespace zelvanta::forms
{

RowBlock::RowBlock(QWidget* parent) : QWidget(parent)
{
    // Empty until something is placed in it: a null geometry, so the first child sets its place.
    setGeometry(0, 0, 0, 0);
    show();
}

QPoint RowBlock::origin() const
{
    const auto* outer = dynamic_cast<const RowBlock*>(parentWidget());
    return outer ? outer->origin() + pos() : pos();
}

void RowBlock::hold(QWidget* child)
{
    RowBlock* block = this;
    while (block) {
        const QRect now = block->geometry();
        // In the coordinates of the block's own parent.
        const QRect needed = now.united(child->geometry().translated(now.topLeft()));
        if (needed == now)
            return;
        // Moved up or left: what it holds keeps its place on the pane.
        const QPoint shift = now.topLeft() - needed.topLeft();
        if (!shift.isNull()) {
            for (QObject* o : block->children()) {
                if (auto* w = qobject_cast<QWidget*>(o))
                    w->move(w->pos() + shift);
            }
        }
        block->setGeometry(needed);
        child = block;
        block = dynamic_cast<RowBlock*>(block->parentWidget());
    }
}

RowsPane::RowsPane(QWidget* parent) : QWidget(parent) {}

QWidget* RowsPane::blockFor(int row)
{
    const std::size_t b = std::size_t(row / RowsPerBlock);
    while (m_blocks.size() <= b) {
        const std::size_t g = m_blocks.size() / BlocksPerGroup;
        while (m_groups.size() <= g)
            m_groups.push_back(new RowBlock(this));
        m_blocks.push_back(new RowBlock(m_groups[g]));
    }
    return m_blocks[b];
}

void RowsPane::dropEmptyBlocks()
{
    auto dropEmpty = [](std::vector<RowBlock*>& blocks) {
        while (!blocks.empty() && blocks.back()->children().isEmpty()) {
            delete blocks.back();
            blocks.pop_back();
        }
    };
    dropEmpty(m_blocks);
    dropEmpty(m_groups);
}

void RowsPane::dropStackedRows()
{
    for (RowBlock* block : m_blocks) {
        const QObjectList rows = block->children();
        // From the back: each one leaves the end of its parent's list.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            delete *row;
    }
    dropEmptyBlocks();
}

QWidget* rowParent(QWidget* parent, int row)
{
    auto* pane = dynamic_cast<RowsPane*>(parent);
    return pane && row > 0 ? pane->blockFor(row) : parent;
}

void rowsDropped(QWidget* parent)
{
    if (auto* pane = dynamic_cast<RowsPane*>(parent))
        pane->dropEmptyBlocks();
}

} // namespace zelvanta::forms
