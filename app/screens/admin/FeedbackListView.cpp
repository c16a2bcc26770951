/*
 * Lists feedback items from the AccountService as cards, with a row of topic chips above them. The
 * AdminList base loads through fetch and then draws the header plus one row for each entry of
 * shownEntries, which narrows the items to the chosen topic. Choosing a chip sets m_filter and
 * calls render, which rebuilds the header and the rows from the items last fetched, without a new
 * request.
 */
#include "screens/admin/FeedbackListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/admin/AdminParts.h"
#include "services/accounts/AccountService.h"
#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/common/ChipFlow.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/kit/text/Label.h"

FeedbackListView::FeedbackListView(AccountService* accounts, QWidget* parent)
    : AdminList(accounts, QStringLiteral("adm_feedback_none"), parent)
{}

QCoro::Task<QList<FeedbackItem>> FeedbackListView::fetch(AccountService& accounts)
{
    return accounts.adminFeedback();
}

void FeedbackListView::setFilter(const QString& topic)
{
    m_filter = topic;
    // render rebuilds the view from the stored items; no fetch is made.
    render();
}

QStringList FeedbackListView::topics(const QList<FeedbackItem>& items)
{
    // Example: topics bug, idea, bug give [bug, idea]. An empty topic counts as one more distinct
    // topic.
    QStringList out;
    for (const FeedbackItem& item : items) {
        const QString topic = item.topic;
        if (!out.contains(topic))
            out.append(topic);
    }
    return out;
}

QList<FeedbackItem> FeedbackListView::filtered(const QList<FeedbackItem>& items, const QString& topic)
{
    // The "all" key returns the list unchanged. A topic that no item has gives an empty list,
    // which is what shows when a reload drops the chosen topic.
    if (topic == allTopics)
        return items;
    QList<FeedbackItem> out;
    for (const FeedbackItem& item : items) {
        if (item.topic == topic)
            out.append(item);
    }
    return out;
}

QList<FeedbackItem> FeedbackListView::shownEntries() const
{
    // items() is read without a check, so this must only run once a list is present.
    return filtered(*items(), m_filter);
}

QWidget* FeedbackListView::header()
{
    auto* flow = new ChipFlow(column());
    flow->setObjectName(QStringLiteral("filters"));
    const QColor accent = Kit::accent(this);
    // The "all" chip always comes first, then each topic in order of first appearance. The chip
    // equal to m_filter is drawn as the chosen one.
    QStringList choices{allTopics};
    choices += topics(*items());
    for (const QString& topic : choices) {
        const QString label =
            topic == allTopics ? L::of(this, Texts::adm_all) : L::ofRuntimeKey(this, QStringLiteral("topic_") + topic);
        QPushButton* chip = AdminParts::choiceChip(label, topic == m_filter, accent, flow);
        chip->setObjectName(QStringLiteral("topic:") + topic);
        // Redrawing deletes the chip: switch after its click has finished.
        connect(chip, &QPushButton::clicked, this, [this, topic] {
            QMetaObject::invokeMethod(
                this, [this, topic] { setFilter(topic); }, Qt::QueuedConnection);
        });
        flow->add(chip);
    }
    return flow;
}

QWidget* FeedbackListView::row(const FeedbackItem& item)
{
    auto* card = new CardPanel(column());
    card->setObjectName(QStringLiteral("feedbackCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 12, 10);
    layout->setSpacing(8);
    const QColor accent = Kit::accent(this);
    const QColor grey = QColor::fromRgba(AdminParts::greyText);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(AdminParts::chip(L::ofRuntimeKey(this, QStringLiteral("topic_") + item.topic), accent, card));
    // The sender line is the name, a dot, then the username. Without a username it uses the email,
    // and without either it is blank after the dot: a name N alone gives "N · ".
    const QString who = item.name + QStringLiteral(" · ") + item.user.value_or(item.email.value_or(QString()));
    auto* from = new ElidedText(14, 600, Qt::white, card);
    from->setText(who);
    from->setObjectName(QStringLiteral("from"));
    top->addWidget(from, 1);
    QLabel* when = Kit::label(AdminParts::when(item.createdAtMs), 12, grey, 400, card);
    when->setObjectName(QStringLiteral("when"));
    top->addWidget(when);
    layout->addLayout(top);

    QLabel* message = Kit::label(item.message, 14, QColor(0xDD, 0xDD, 0xDD), 400, card);
    message->setObjectName(QStringLiteral("text"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(message);

    auto* bottom = new QHBoxLayout;
    QLabel* id = Kit::label(item.id, 11, grey, 400, card);
    id->setObjectName(QStringLiteral("id"));
    bottom->addWidget(id, 1);
    // A missing email becomes an empty string, so the label and the copy button are still built;
    // copying then puts an empty string on the clipboard.
    const QString email = item.email.value_or(QString());
    QLabel* address = Kit::label(email, 12, grey, 400, card);
    address->setObjectName(QStringLiteral("email"));
    bottom->addWidget(address);
    auto* copy = new IconButton(Icons::contentCopy, card);
    copy->setObjectName(QStringLiteral("copyEmail"));
    copy->setGlyphSize(18);
    copy->setIconColor(grey);
    copy->setFixedSize(32, 32);
    PlainText::setToolTip(copy, L::of(this, Texts::adm_copy_email));
    // The email is captured by value, so the button does not depend on the item after the list is
    // redrawn.
    connect(copy, &IconButton::clicked, this, [email] { QGuiApplication::clipboard()->setText(email); });
    bottom->addWidget(copy);
    layout->addLayout(bottom);
    return card;
}
