/*
 * Keeps a list of entries, bottom first, each with a name, the page, the widget actually shown
 * (the page or a decorator's wrapper) and a completion. push, pop, close and popToFirst change the
 * list; then showTop hides all but the last entry, moves the focus across and, when animation is
 * allowed, runs the transition between two snapshots while a SharedFlight flies shared elements.
 * Removed entries are marked unmounted, deleted later, and their completions resolved from the
 * event loop.
 */
#include "widgets/kit/pages/PageStack.h"

#include <QKeyEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QTimer>

#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/pages/FocusHandover.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageTransition.h"
#include "widgets/kit/pages/SharedFlight.h"

namespace {

// Completions resume their waiters synchronously; a page's caller resumes from the event loop
// instead, once the stack has settled, never from inside a destructor.
void resolveLater(const Completion& done, const QVariant& value)
{
    // The application is the context object, so the resolve still runs after the stack itself is
    // gone.
    QTimer::singleShot(0, QCoreApplication::instance(), [done, value] { done.resolve(value); });
}

} // namespace

PageStack::PageStack(QWidget* parent) : QWidget(parent), m_transition(std::make_shared<SlideFadeTransition>())
{}

PageStack::~PageStack()
{
    for (const Entry& entry : m_entries) {
        PageGuard::markUnmounted(entry.shown);
        resolveLater(entry.result, {});
    }
}

void PageStack::setFirst(QWidget* page, const QString& name)
{
    if (!page)
        return;
    // The first page being replaced is marked unmounted before it is deleted later, so its pending
    // work sees it as gone.
    if (!m_entries.isEmpty() && m_entries.first().shown) {
        PageGuard::markUnmounted(m_entries.first().shown);
        m_entries.first().shown->deleteLater();
    }
    page->setParent(this);
    page->setGeometry(rect());
    // The first entry has no decorator, and its page and shown widget are the same widget.
    Entry first{name, page, page, Completion()};
    if (m_entries.isEmpty())
        m_entries.append(first);
    else
        m_entries.first() = first;
    // The first page is visible only when it is the only entry; otherwise a pushed page covers it.
    page->setVisible(m_entries.size() == 1);
    Q_EMIT changed();
}

Completion PageStack::push(const QString& name, QWidget* page)
{
    Completion result;
    // A null page gives an already resolved, dismissed completion.
    if (!page) {
        result.resolve();
        return result;
    }
    QWidget* previous = m_entries.isEmpty() ? nullptr : m_entries.last().shown.data();
    // A decorator that returns null falls back to the bare page. The entry keeps both widgets:
    // close matches the page, and showTop shows the wrapper.
    QWidget* shown = m_decorator ? m_decorator(page, name) : page;
    if (!shown)
        shown = page;
    shown->setParent(this);
    shown->setGeometry(rect());
    m_entries.append(Entry{name, page, shown, result});
    showTop(previous, true, true);
    Q_EMIT changed();
    return result;
}

bool PageStack::pop(QVariant result)
{
    // The first page cannot be popped.
    if (m_entries.size() < 2)
        return false;
    removeAt(int(m_entries.size()) - 1, result, true);
    return true;
}

bool PageStack::close(QWidget* page, QVariant result)
{
    // The search starts at 1, so the first page cannot be closed. Example: closing album in [home,
    // album, artist] removes index 1 without animation, and artist stays shown.
    for (int i = 1; i < m_entries.size(); ++i) {
        if (m_entries[i].page == page) {
            removeAt(i, result, i == m_entries.size() - 1);
            return true;
        }
    }
    return false;
}

void PageStack::popToFirst()
{
    if (m_entries.size() < 2)
        return;
    // The top widget stays alive until showTop has moved away from it, and only then is it
    // deleted; the entries between are deleted at once.
    QWidget* previous = m_entries.last().shown;
    while (m_entries.size() > 1) {
        Entry entry = m_entries.takeLast();
        PageGuard::markUnmounted(entry.shown);
        if (entry.shown && entry.shown != previous)
            entry.shown->deleteLater();
        resolveLater(entry.result, {});
    }
    showTop(previous, false, true);
    if (previous)
        previous->deleteLater();
    Q_EMIT changed();
}

void PageStack::removeAt(int index, const QVariant& result, bool animate)
{
    Entry entry = m_entries.takeAt(index);
    PageGuard::markUnmounted(entry.shown);
    // Passing the removed widget as `previous` makes showTop animate back from it to the new top.
    if (animate)
        showTop(entry.shown, false, true);
    if (entry.shown)
        entry.shown->deleteLater();
    resolveLater(entry.result, result);
    Q_EMIT changed();
}

void PageStack::showTop(QWidget* previous, bool forward, bool animate)
{
    if (m_entries.isEmpty())
        return;
    QWidget* next = m_entries.last().shown;
    if (!next)
        return;
    next->setGeometry(rect());
    // Animation needs a transition, a distinct previous widget and AnimationGate's permission.
    const bool moving = animate && m_transition && previous && previous != next && AnimationGate::allows(this);
    // A flight still under way lands at once; the next one starts where its copies stood.
    SharedFlight::Stands stands;
    // Landing the running flight returns where its copies stood, and the new flight starts from
    // those places.
    if (SharedFlight* running = flight())
        stands = running->land();
    m_flight = nullptr;
    SharedFlight* flight = nullptr;
    if (moving) {
        // Shown first so its elements have their places; both pages are drawn with them
        // concealed, since the copies fly over the transition.
        next->show();
        flight = SharedFlight::prepare(this, previous, next, stands);
    }
    QPixmap from;
    // The previous page is captured before it is hidden.
    if (moving)
        from = snapshot(previous);
    // The stack itself is the holder, so focus that would fall down the window's chain while pages
    // hide stays here.
    const bool parked = FocusHandover::park(this, next, this);
    for (const Entry& entry : m_entries) {
        if (entry.shown && entry.shown != next)
            entry.shown->hide();
    }
    if (previous && previous != next)
        previous->hide();
    next->show();
    next->raise();
    if (parked)
        FocusHandover::handTo(next, this);
    if (moving) {
        // The target is captured only after the next page has been shown and raised.
        const QPixmap to = snapshot(next);
        m_flight = flight;
        m_transition->run(this, from, to,
            forward ? PageTransition::Direction::forward : PageTransition::Direction::back,
            [flight = QPointer<SharedFlight>(flight)] {
                if (flight)
                    flight->transitionDone();
            });
        if (flight)
            flight->start();
    }
}

QPixmap PageStack::snapshot(QWidget* widget)
{
    // The geometry is set and the layout activated first, so a widget that was never shown is
    // grabbed at its final layout.
    widget->setGeometry(rect());
    if (QLayout* layout = widget->layout())
        layout->activate();
    return widget->grab();
}

SharedFlight* PageStack::flight() const
{
    return static_cast<SharedFlight*>(m_flight.data());
}

QWidget* PageStack::top() const
{
    // Returns the page, not the decorator's wrapper.
    return m_entries.isEmpty() ? nullptr : m_entries.last().page.data();
}

QString PageStack::topName() const
{
    return m_entries.isEmpty() ? QString() : m_entries.last().name;
}

QStringList PageStack::names() const
{
    QStringList list;
    for (const Entry& entry : m_entries)
        list.append(entry.name);
    return list;
}

void PageStack::setTransition(std::shared_ptr<PageTransition> transition)
{
    m_transition = std::move(transition);
}

void PageStack::setDecorator(Decorator decorator)
{
    m_decorator = std::move(decorator);
}

PageStack* PageStack::of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    }
    return nullptr;
}

void PageStack::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape (the keypad modifier is allowed) pops. With a single entry, pop fails and
    // the key goes on to the parent.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier) && pop()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PageStack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every entry, hidden ones included, follows the stack's size, and so does the flight's
    // overlay.
    for (const Entry& entry : m_entries) {
        if (entry.shown)
            entry.shown->setGeometry(rect());
    }
    if (m_flight)
        m_flight->setGeometry(rect());
}
