/*
 * A scroll area showing one column of cards that is built again in full by rebuild. A subclass's
 * build fills a fresh column. The new column then replaces the old content, and the vertical
 * scroll position is carried across.
 */
#include "screens/settings/panes/SettingsPane.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include "widgets/kit/controls/ClearScroll.h"
#include "widgets/settings/SettingsStyle.h"

namespace {

// Asks for its full width, so a centring layout gives it min(room, limit).
class PaneColumn : public QWidget {
public:
    explicit PaneColumn(QWidget* parent) : QWidget(parent) {}
    QSize sizeHint() const override { return {maximumWidth(), QWidget::sizeHint().height()}; }
};

} // namespace

SettingsPane::SettingsPane(SettingsDeps& deps, SettingsHost* host, QWidget* parent)
    : QScrollArea(parent), m_deps(deps), m_host(host)
{
    ClearScroll::prepare(this);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
}

int SettingsPane::columnMaxWidth() const
{
    return SettingsStyle::contentMaxWidth;
}

void SettingsPane::rebuild()
{
    // The position is saved first so it can be put back once the new content is in place.
    const int scrolled = verticalScrollBar()->value();
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new PaneColumn(holder);
    // The width cap comes from the virtual columnMaxWidth, so a subclass can change the column's
    // limit without changing rebuild.
    column->setMaximumWidth(columnMaxWidth());
    auto* layout = new QVBoxLayout(column);
    const int pad = SettingsStyle::pagePadding;
    layout->setContentsMargins(pad, 4, pad, SettingsStyle::contentBottomSpace);
    layout->setSpacing(SettingsStyle::cardGap);
    row->addWidget(column, 1, Qt::AlignTop | Qt::AlignHCenter);
    // The subclass adds its cards here. The stretch after it pushes them to the top when they are
    // shorter than the view.
    build(column, layout);
    layout->addStretch(1);
    // The old content is taken out before the new one is set so the swap does not destroy it
    // outright. It is hidden and then deleted later, so an event still running in one of its
    // widgets can finish first.
    QWidget* old = takeWidget();
    ClearScroll::setContent(this, holder);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    verticalScrollBar()->setValue(scrolled);
}
