#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "services/common/Completion.h"

class PageTransition;
class SharedFlight;

// The window's one stack of pages. The first page stays; pages pushed over it are shown one at
// a time, each under its name, and give their caller a result when they leave:
//
//     Completion closed = PageStack::of(this)->push(QStringLiteral("playlist"), new PlaylistPage(...));
//     QVariant result = co_await closed;    // what pop() was given; invalid when dismissed
//
// A decorator can wrap each pushed page (the shell adds its bar under pushed pages); top()
// still answers the page itself. Pages below the top are hidden but stay mounted. Shared
// elements (SharedElement) shown on both pages of an animated move fly between them.
class PageStack : public QWidget {
    Q_OBJECT
public:
    // Returns the widget to show for `page` (the page itself, or a frame holding it).
    using Decorator = std::function<QWidget*(QWidget* page, const QString& name)>;

    explicit PageStack(QWidget* parent = nullptr);
    ~PageStack() override;

    // Sets the first page (replacing an earlier one); it is never decorated or popped.
    void setFirst(QWidget* page, const QString& name);
    // Pushes a page; the stack owns it. The completion resolves once, with the value handed to
    // pop() or close(), or with an invalid value when the page is dropped (popToFirst, the
    // stack going away).
    Completion push(const QString& name, QWidget* page);
    // Takes the top page away (not the first). False when only the first page is left.
    bool pop(QVariant result = {});
    // Takes `page` away wherever it is in the stack (a page closing itself); false when the
    // stack does not hold it above the first page.
    bool close(QWidget* page, QVariant result = {});
    // Takes every pushed page away at once; their results are invalid.
    void popToFirst();

    QWidget* top() const;
    QString topName() const;
    // Names from the first page up.
    QStringList names() const;
    int depth() const { return int(m_entries.size()); }

    void setTransition(std::shared_ptr<PageTransition> transition);
    // The shared elements flying between the last two pages, while they fly.
    SharedFlight* flight() const;
    void setDecorator(Decorator decorator);

    // The nearest stack that holds `widget`, or null.
    static PageStack* of(const QWidget* widget);

Q_SIGNALS:
    // After every change of the top page.
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape that no part of the top page took is the window's back: the top page leaves.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Entry {
        QString name;
        QPointer<QWidget> page;
        QPointer<QWidget> shown; // the page or its decoration
        Completion result;
    };

    void removeAt(int index, const QVariant& result, bool animate);
    void showTop(QWidget* previous, bool forward, bool animate);
    QPixmap snapshot(QWidget* widget);

    QList<Entry> m_entries;
    std::shared_ptr<PageTransition> m_transition;
    Decorator m_decorator;
    QPointer<QWidget> m_flight; // a SharedFlight
};
