#include "screens/admin/FeedbackListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "models/JsonRead.h"
#include "screens/admin/AdminParts.h"
#include "screens/admin/ElidedLabel.h"
#include "screens/admin/PullRefreshArea.h"
#include "services/accounts/AccountException.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/CardPanel.h"
#include "widgets/kit/Fonts.h"
#include "widgets/kit/IconButton.h"
#include "widgets/kit/Icons.h"
#include "widgets/kit/PageGuard.h"
#include "widgets/library/BusySpinner.h"
#include "widgets/library/LibraryParts.h"
#include "screens/admin/ChipFlow.h"

namespace {

QString member(const QJsonObject& item, const char* key)
{
    return JsonRead::anyAsText(item.value(QLatin1String(key)));
}

bool present(const QJsonObject& item, const char* key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

} // namespace

FeedbackListView::FeedbackListView(AccountService* accounts, QWidget* parent)
    : QWidget(parent), m_accounts(accounts)
{
    m_pages = new QStackedLayout(this);
    auto* spinnerPage = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new BusySpinner(32, spinnerPage), 0, Qt::AlignCenter);
    m_pages->addWidget(spinnerPage);

    m_errorText = AdminParts::message(QString(), this);
    m_errorText->setObjectName(QStringLiteral("error"));
    m_pages->addWidget(m_errorText);

    m_area = new PullRefreshArea(this);
    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(16, 12, 16, 24);
    auto* column = new QWidget(outer);
    column->setMaximumWidth(AdminParts::listMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    centre->addStretch(1);
    centre->addWidget(column, 1000, Qt::AlignTop);
    centre->addStretch(1);
    m_area->setWidget(outer);
    m_pages->addWidget(m_area);
    connect(m_area, &PullRefreshArea::pulled, this, [this] { Guard::start(load()); });
}

void FeedbackListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        Guard::start(load());
    }
}

QCoro::Task<> FeedbackListView::load()
{
    if (!m_accounts)
        co_return;
    QPointer<FeedbackListView> self(this);
    PageGuard guard(this);
    try {
        auto listing = m_accounts->adminFeedback();
        QList<QJsonObject> items = co_await std::move(listing);
        if (!self || !guard)
            co_return;
        showItems(items);
        co_return;
    } catch (const AccountException& failure) {
        if (!self)
            co_return;
        m_error = failure.error;
        if (!guard)
            co_return;
    }
    render();
}

void FeedbackListView::showItems(const QList<QJsonObject>& items)
{
    m_started = true;
    m_items = items;
    m_error.reset();
    render();
}

void FeedbackListView::setFilter(const QString& topic)
{
    m_filter = topic;
    render();
}

QString FeedbackListView::topicOf(const QJsonObject& item)
{
    return present(item, "topic") ? member(item, "topic") : QStringLiteral("other");
}

QStringList FeedbackListView::topics(const QList<QJsonObject>& items)
{
    QStringList out;
    for (const QJsonObject& item : items) {
        const QString topic = topicOf(item);
        if (!out.contains(topic))
            out.append(topic);
    }
    return out;
}

QList<QJsonObject> FeedbackListView::filtered(const QList<QJsonObject>& items, const QString& topic)
{
    if (topic == allTopics)
        return items;
    QList<QJsonObject> out;
    for (const QJsonObject& item : items) {
        if (topicOf(item) == topic)
            out.append(item);
    }
    return out;
}

void FeedbackListView::render()
{
    if (m_error) {
        PlainText::set(m_errorText, L::of(this, *m_error));
        m_area->setPullEnabled(false);
        m_pages->setCurrentWidget(m_errorText);
        return;
    }
    if (!m_items) {
        m_pages->setCurrentIndex(0);
        return;
    }
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_column->addWidget(filterChips());
    const QList<QJsonObject> shown = filtered(*m_items, m_filter);
    if (shown.isEmpty()) {
        m_column->addSpacing(48);
        m_column->addWidget(AdminParts::message(L::of(this, QStringLiteral("adm_feedback_none")), m_column->parentWidget()));
    }
    for (const QJsonObject& item : shown)
        m_column->addWidget(card(item));
    m_column->addStretch(1);
    m_area->setPullEnabled(true);
    m_pages->setCurrentWidget(m_area);
}

QWidget* FeedbackListView::filterChips()
{
    auto* flow = new ChipFlow(m_column->parentWidget());
    flow->setObjectName(QStringLiteral("filters"));
    const QColor accent = LibraryParts::accent(this);
    QStringList choices { allTopics };
    choices += topics(*m_items);
    for (const QString& topic : choices) {
        const QString label = topic == allTopics ? L::of(this, QStringLiteral("adm_all")) : L::of(this, QStringLiteral("topic_") + topic);
        QPushButton* chip = AdminParts::choiceChip(label, topic == m_filter, accent, flow);
        chip->setObjectName(QStringLiteral("topic:") + topic);
        // Redrawing deletes the chip: switch after its click has finished.
        connect(chip, &QPushButton::clicked, this, [this, topic] {
            QMetaObject::invokeMethod(this, [this, topic] { setFilter(topic); }, Qt::QueuedConnection);
        });
        flow->add(chip);
    }
    return flow;
}

QWidget* FeedbackListView::card(const QJsonObject& item)
{
    auto* card = new CardPanel(m_column->parentWidget());
    card->setObjectName(QStringLiteral("feedbackCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 12, 10);
    layout->setSpacing(8);
    const QColor accent = LibraryParts::accent(this);
    const QColor grey = QColor::fromRgba(AdminParts::greyText);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(AdminParts::chip(L::of(this, QStringLiteral("topic_") + topicOf(item)), accent, card));
    const QString who = member(item, "name") + QStringLiteral(" · ") + (present(item, "user") ? member(item, "user") : member(item, "email"));
    auto* from = new ElidedLabel(who, 1, card);
    from->setObjectName(QStringLiteral("from"));
    from->setFont(Fonts::text(14, 600));
    from->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    top->addWidget(from, 1);
    QLabel* when = LibraryParts::label(AdminParts::when(item.value(QStringLiteral("createdAt"))), 12, grey, 400, card);
    when->setObjectName(QStringLiteral("when"));
    top->addWidget(when);
    layout->addLayout(top);

    QLabel* message = LibraryParts::label(member(item, "message"), 14, QColor(0xDD, 0xDD, 0xDD), 400, card);
    message->setObjectName(QStringLiteral("text"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(message);

    auto* bottom = new QHBoxLayout;
    QLabel* id = LibraryParts::label(member(item, "id"), 11, grey, 400, card);
    id->setObjectName(QStringLiteral("id"));
    bottom->addWidget(id, 1);
    const QString email = present(item, "email") ? member(item, "email") : QString();
    QLabel* address = LibraryParts::label(email, 12, grey, 400, card);
    address->setObjectName(QStringLiteral("email"));
    bottom->addWidget(address);
    auto* copy = new IconButton(Icons::contentCopy, card);
    copy->setObjectName(QStringLiteral("copyEmail"));
    copy->setGlyphSize(18);
    copy->setIconColor(grey);
    copy->setFixedSize(32, 32);
    PlainText::setToolTip(copy, L::of(this, QStringLiteral("adm_copy_email")));
    connect(copy, &IconButton::clicked, this, [email] { QGuiApplication::clipboard()->setText(email); });
    bottom->addWidget(copy);
    layout->addLayout(bottom);
    return card;
}
