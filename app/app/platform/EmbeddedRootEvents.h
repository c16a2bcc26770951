#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// What a root view that lives inside a native window of the host misses by being a child there:
// - the application-wide LanguageChange: Qt gives it to the top-level widgets through their
//   top-level windows only (or to those without a window), and the root view's window has the
//   host's window for its parent, so the view would never be retranslated;
// - the keyboard after a modal dialog: while the dialog closes, the host's window is activated
//   when Qt still counts the root view as blocked, so the focus stays on the host's window
//   around it; once Qt unblocks the view, the focus is brought back to it.
class EmbeddedRootEvents : public QObject {
public:
    explicit EmbeddedRootEvents(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_root;
};
