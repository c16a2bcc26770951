#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Re-translates a view: runs `retranslate` once now and again whenever the view receives
// QEvent::LanguageChange (which the LocaleScope sends through the application). The binding is a
// child of the view and goes with it.
class LocaleBinding : public QObject {
    Q_OBJECT
public:
    static LocaleBinding* attach(QWidget* view, std::function<void()> retranslate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LocaleBinding(QWidget* view, std::function<void()> retranslate);

    QWidget* m_view;
    std::function<void()> m_retranslate;
};
