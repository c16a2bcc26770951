#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// The bar under every page pushed over the shell (the player page excepted). The root view
// passes the hook that makes the bar; without one pushed pages get no bar. The frame asks the
// hook again when the window crosses the wide-layout width.
class PushedPageBar : public QWidget {
    Q_OBJECT
public:
    using Hook = std::function<QWidget*(QWidget* context)>;

    // What the page stack shows for a pushed page: the page alone, or the page over the bar.
    static QWidget* decorate(QWidget* page, const QString& name, Hook hook);

    QWidget* page() const { return m_page; }
    QWidget* bar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    PushedPageBar(QWidget* page, Hook hook);
    void rebuildBar();

    Hook m_hook;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_watched;
    std::optional<bool> m_wide; // the window's layout when the bar was made, once known
};
