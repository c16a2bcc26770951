#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <optional>

#include "screens/admin/AdminListView.h"

// The admin console's feedback and support messages, filtered by topic.
class FeedbackListView : public AdminListView {
    Q_OBJECT
public:
    explicit FeedbackListView(AccountService* accounts, QWidget* parent = nullptr);

    const std::optional<QList<QJsonObject>>& items() const { return entries(); }
    QString filter() const { return m_filter; }
    // Chooses a topic ("all" for every item) and redraws.
    void setFilter(const QString& topic);

    // Shows a list as a load would (also the screen catalog's preview).
    void showItems(const QList<QJsonObject>& items) { showEntries(items); }

    // The item's topic; a missing one is "other".
    static QString topicOf(const QJsonObject& item);
    // Every topic once, in the order of first appearance.
    static QStringList topics(const QList<QJsonObject>& items);
    // The items of a topic ("all": every item), in the service's order.
    static QList<QJsonObject> filtered(const QList<QJsonObject>& items, const QString& topic);

    static inline const QString allTopics = QStringLiteral("all");

protected:
    QCoro::Task<QList<QJsonObject>> fetch(AccountService& accounts) override;
    // The topic chips.
    QWidget* header() override;
    QList<QJsonObject> shownEntries() const override;
    QWidget* row(const QJsonObject& item) override;

private:
    QString m_filter = allTopics;
};
