#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Hands the application-wide LanguageChange on to a root view that lives inside a native window
// of the host. Qt gives it to the top-level widgets through their top-level windows only (or to
// those without a window), and the root view's window has the host's window for its parent, so
// the view and everything in it would never be retranslated.
class EmbeddedRootEvents : public QObject {
public:
    explicit EmbeddedRootEvents(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_root;
};
