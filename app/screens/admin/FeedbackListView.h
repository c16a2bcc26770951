#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class AccountService;
class PullRefreshArea;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

// The admin console's feedback and support messages, filtered by topic.
class FeedbackListView : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackListView(AccountService* accounts, QWidget* parent = nullptr);

    const std::optional<QList<QJsonObject>>& items() const { return m_items; }
    const std::optional<QString>& error() const { return m_error; }
    QString filter() const { return m_filter; }
    // Chooses a topic ("all" for every item) and redraws.
    void setFilter(const QString& topic);

    QCoro::Task<> load();
    // Shows a list as a load would (also the screen catalog's preview).
    void showItems(const QList<QJsonObject>& items);

    // The item's topic; a missing one is "other".
    static QString topicOf(const QJsonObject& item);
    // Every topic once, in the order of first appearance.
    static QStringList topics(const QList<QJsonObject>& items);
    // The items of a topic ("all": every item), in the service's order.
    static QList<QJsonObject> filtered(const QList<QJsonObject>& items, const QString& topic);

    static inline const QString allTopics = QStringLiteral("all");

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    QWidget* filterChips();
    QWidget* card(const QJsonObject& item);

    QPointer<AccountService> m_accounts;
    std::optional<QList<QJsonObject>> m_items;
    std::optional<QString> m_error;
    QString m_filter = allTopics;
    bool m_started = false;
    QStackedLayout* m_pages;
    QLabel* m_errorText;
    PullRefreshArea* m_area;
    QVBoxLayout* m_column;
};
