#pragma once

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

#include "models/account/FeedbackItem.h"
#include "screens/admin/AdminListView.h"

// The admin console's feedback and support messages, filtered by topic.
class FeedbackListView : public AdminList<FeedbackItem> {
    Q_OBJECT
public:
    explicit FeedbackListView(AccountService* accounts, QWidget* parent = nullptr);

    const std::optional<QList<FeedbackItem>>& items() const { return entries(); }
    QString filter() const { return m_filter; }
    // Chooses a topic ("all" for every item) and redraws.
    void setFilter(const QString& topic);

    // Shows a list as a load would (also the screen catalog's preview).
    void showItems(const QList<FeedbackItem>& items) { showEntries(items); }

    // Every topic once, in the order of first appearance.
    static QStringList topics(const QList<FeedbackItem>& items);
    // The items of a topic ("all": every item), in the service's order.
    static QList<FeedbackItem> filtered(const QList<FeedbackItem>& items, const QString& topic);

    static inline const QString allTopics = QStringLiteral("all");

protected:
    QCoro::Task<QList<FeedbackItem>> fetch(AccountService& accounts) override;
    // The topic chips.
    QWidget* header() override;
    QList<FeedbackItem> shownEntries() const override;
    QWidget* row(const FeedbackItem& item) override;

private:
    QString m_filter = allTopics;
};
