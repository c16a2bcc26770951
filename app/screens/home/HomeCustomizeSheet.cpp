/*
 * Lists the Home sections in a reorderable list, where each row has a drag handle, the section's
 * title and an eye that hides or shows it. The sheet keeps its own copy of the layout, and every
 * drag, toggle or reset changes that copy and then goes through changed(). changed() rebinds the
 * visible rows and hands the whole layout to the callback. Rows are created by RecyclingList and
 * reused for other indexes, so each binding sets every part of a row again.
 */
#include "screens/home/HomeCustomizeSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/RecyclingList.h"

namespace {

// One section: the drag handle, its title and the eye.
class SectionRow : public QWidget {
public:
    // A blank row; bindRow gives it a section's title, colours and eye action.
    explicit SectionRow(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sectionRow"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 0, 12, 0);
        layout->setSpacing(14);
        handle = new QLabel(this);
        handle->setPixmap(
            Icons::pixmap(Icons::dragHandle, 22, QColor::fromRgba(KitStyle::secondaryColor), devicePixelRatioF()));
        handle->setObjectName(QStringLiteral("sectionHandle"));
        handle->setCursor(Qt::OpenHandCursor);
        RecyclingList::markDragHandle(handle);
        layout->addWidget(handle);
        title = Kit::label(QString(), 16, Qt::white, 500, this);
        title->setObjectName(QStringLiteral("sectionTitle"));
        layout->addWidget(title, 1);
        eye = new IconButton(Icons::visibility, this);
        eye->setObjectName(QStringLiteral("sectionEye"));
        eye->setFixedSize(40, 40);
        eye->setCursor(Qt::PointingHandCursor);
        layout->addWidget(eye);
    }
    QLabel* handle;
    QLabel* title;
    IconButton* eye;
};

} // namespace

HomeCustomizeSheet::HomeCustomizeSheet(HomeLayout layout, Changed changed, QWidget* parent)
    : QWidget(parent), m_layout(std::move(layout)), m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("homeCustomize"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 0, 8, 0);
    top->addWidget(Kit::label(L::of(this, Texts::home_customize), KitStyle::dialogTitlePx, Qt::white, 700, this), 1);
    QPushButton* resetButton = Kit::textButton(L::of(this, Texts::home_reset), Kit::accent(this), this);
    resetButton->setObjectName(QStringLiteral("homeReset"));
    connect(resetButton, &QPushButton::clicked, this, &HomeCustomizeSheet::reset);
    top->addWidget(resetButton);
    column->addLayout(top);
    QLabel* hint =
        Kit::label(L::of(this, Texts::home_customize_sub), 13, QColor::fromRgba(KitStyle::secondaryColor), 400, this);
    hint->setWordWrap(true);
    hint->setContentsMargins(16, 0, 16, 6);
    column->addWidget(hint);

    m_list = new RecyclingList(this);
    m_list->setObjectName(QStringLiteral("sectionList"));
    m_list->setRowHeight(rowHeight);
    // The factory makes empty rows, and the binder fills a row for an index each time that row is
    // shown.
    m_list->setRows([](int) { return new SectionRow; }, [this](QWidget* row, int index) { bindRow(row, index); });
    m_list->setMoveHandler([this](int from, int slot) { moveRow(from, slot); });
    // One row per section in the current order.
    m_list->setCount(int(m_layout.order.size()));
    // Tall enough for every default section, e.g. 5 × 56 + 4 = 284 px.
    m_list->setMinimumHeight(rowHeight * int(HomeLayout::defaultOrder().size()) + 4);
    column->addWidget(m_list);
}

void HomeCustomizeSheet::bindRow(QWidget* widget, int index)
{
    auto* row = static_cast<SectionRow*>(widget);
    // value() gives an empty id for an index past the end instead of failing.
    const QString id = m_layout.order.value(index);
    const bool hidden = m_layout.isHidden(id);
    row->setProperty("sectionId", id);
    row->title->setText(L::ofRuntimeKey(this, HomeLayout::titleKey(id)));
    // Hidden sections get a dimmed title, and visible ones a white title.
    row->title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }")
            .arg(hidden ? QColor::fromRgba(KitStyle::dimmedColor).name() : QStringLiteral("#FFFFFF")));
    row->eye->setIconName(hidden ? Icons::visibilityOff : Icons::visibility);
    row->eye->setIconColor(hidden ? QColor::fromRgba(KitStyle::dimmedColor) : Kit::accent(this));
    PlainText::setToolTip(row->eye, L::of(this, hidden ? Texts::a11y_show : Texts::a11y_hide));
    // A recycled row still holds the toggle of the section it showed before; without this, one
    // click would toggle several sections.
    row->eye->disconnect(this);
    // The id is captured by value, so the click toggles the section bound at that moment.
    connect(row->eye, &IconButton::clicked, this, [this, id] { toggle(id); });
}

void HomeCustomizeSheet::moveRow(int from, int slot)
{
    m_layout.move(from, slot);
    changed();
}

void HomeCustomizeSheet::toggle(const QString& id)
{
    m_layout.toggleHidden(id);
    changed();
}

void HomeCustomizeSheet::reset()
{
    m_layout.reset();
    changed();
}

void HomeCustomizeSheet::changed()
{
    // Rows are rebound first, so titles and eyes show the new state before the page receives the
    // layout.
    m_list->rebind();
    if (m_changed)
        m_changed(m_layout);
}
