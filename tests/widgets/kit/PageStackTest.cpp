/*
 * Tests PageStack on a temporary home, where a 400×300 stack starts with a "home" page. Each page
 * pushed on it returns a Completion, and a watching coroutine records what that Completion resumes
 * with. The tests cover popping and closing with results, Escape acting as back, and every page
 * being dismissed by popToFirst or by the window going away. They also cover a decorator that
 * wraps pages, PageGuard failing on pop or on a profile change, PageTask keeping its work alive,
 * and AnimationGate deciding whether a push animates.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/pages/PageTask.h"
#include "widgets/kit/overlays/Overlays.h"

using tavix::test::spinUntil;

namespace {

// Catches the first value a completion resumes with, and how often it resumed.
struct Outcome {
    int resumes = 0;
    QVariant value;
};

QCoro::Task<> watch(Completion done, std::shared_ptr<Outcome> outcome)
{
    QVariant value = co_await done;
    outcome->value = value;
    ++outcome->resumes;
}

class PageStackTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first and its teardown last, so the window lives entirely
        // within the temporary home.
        TempHomeTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        stack = new PageStack(window.get());
        stack->resize(400, 300);
        // The first page can never be popped, so depth and names always start from it.
        stack->setFirst(new QLabel(QStringLiteral("home")), QStringLiteral("home"));
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
        TempHomeTest::TearDown();
    }

    std::shared_ptr<Outcome> push(const QString& name, QWidget* page)
    {
        auto outcome = std::make_shared<Outcome>();
        // push returns the Completion that resolves when the page leaves. The watching task is
        // kept in tasks.
        tasks.push_back(watch(stack->push(name, page), outcome));
        return outcome;
    }

    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    std::vector<QCoro::Task<>> tasks;
};

} // namespace

TEST_F(PageStackTest, PushPopAndResults)
{
    auto* detail = new QLabel(QStringLiteral("detail"));
    auto first = push(QStringLiteral("detail"), detail);
    auto second = push(QStringLiteral("picker"), new QLabel(QStringLiteral("picker")));
    EXPECT_EQ(
        stack->names(), (QStringList{QStringLiteral("home"), QStringLiteral("detail"), QStringLiteral("picker")}));
    EXPECT_EQ(stack->topName(), QStringLiteral("picker"));
    EXPECT_FALSE(detail->isVisible()); // below the top, hidden but mounted
    // A page that is mounted but hidden under the top still counts as shown for PageGuard.
    EXPECT_TRUE(PageGuard(detail).shown());

    // pop resumes the top page's push with the given value and uncovers the page beneath it.
    EXPECT_TRUE(stack->pop(QStringLiteral("chosen")));
    ASSERT_TRUE(spinUntil([&] { return second->resumes > 0; }));
    EXPECT_EQ(second->value.toString(), QStringLiteral("chosen"));
    EXPECT_EQ(stack->top(), detail);

    // close targets a given page, here detail, which is now the top. Its value 7 reaches the first
    // push.
    EXPECT_TRUE(stack->close(detail, 7));
    ASSERT_TRUE(spinUntil([&] { return first->resumes > 0; }));
    EXPECT_EQ(first->value.toInt(), 7);
    EXPECT_FALSE(stack->pop()); // the first page stays
    EXPECT_EQ(stack->names(), QStringList{QStringLiteral("home")});
    // The counts are checked again after the exit animations finish, so a late second resume would
    // show up.
    spinUntil([] { return Motion::running() == 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(first->resumes, 1);
    EXPECT_EQ(second->resumes, 1);
}

// Escape is the window's back: it leaves the top page unless a part of that page took it, and
// never the first page.
TEST_F(PageStackTest, EscapeThatThePageLeavesUntakenClosesTheTopPage)
{
    auto* detail = new QLineEdit;
    auto outcome = push(QStringLiteral("detail"), detail);
    // Sends a real key press and returns whether anything accepted it, which is how the test sees
    // whether back was used.
    const auto escape = [](QWidget* to) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        return press.isAccepted();
    };
    // The line edit leaves Escape untaken, so the stack accepts it and dismisses the page.
    EXPECT_TRUE(escape(detail));
    ASSERT_TRUE(spinUntil([&] { return outcome->resumes > 0; }));
    EXPECT_TRUE(Overlays::dismissed(outcome->value));
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_FALSE(escape(stack)) << "the first page stays and the key goes on";
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(PageStackTest, PopToFirstAndTheStackGoingAwayDismissEveryPage)
{
    auto a = push(QStringLiteral("a"), new QLabel);
    auto b = push(QStringLiteral("b"), new QLabel);
    // popToFirst drops every pushed page at once, and each of their pushes resumes with an invalid
    // QVariant.
    stack->popToFirst();
    EXPECT_EQ(stack->depth(), 1);
    ASSERT_TRUE(spinUntil([&] { return a->resumes && b->resumes; }));
    EXPECT_FALSE(a->value.isValid());
    EXPECT_FALSE(b->value.isValid());

    auto c = push(QStringLiteral("c"), new QLabel);
    // Destroying the window takes the stack with it. The page still open is resumed, again with no
    // value.
    window.reset();
    ASSERT_TRUE(spinUntil([&] { return c->resumes > 0; }));
    EXPECT_FALSE(c->value.isValid());
}

TEST_F(PageStackTest, DecoratorWrapsPushedPagesButTopIsThePage)
{
    QStringList decorated;
    // The decorator is called once per pushed page with the page's name. The widget it returns is
    // what actually goes on the stack.
    stack->setDecorator([&](QWidget* page, const QString& name) {
        decorated.append(name);
        auto* frame = new QWidget;
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(page);
        layout->addWidget(new QLabel(QStringLiteral("bar")));
        return frame;
    });
    auto* page = new QLabel(QStringLiteral("detail"));
    push(QStringLiteral("detail"), page);
    EXPECT_EQ(decorated, QStringList{QStringLiteral("detail")});
    // top and of look through the wrapper: top returns the page itself, and of finds the stack
    // starting from the page.
    EXPECT_EQ(stack->top(), page);
    EXPECT_NE(page->parentWidget(), stack);
    EXPECT_EQ(PageStack::of(page), stack);
}

TEST_F(PageStackTest, GuardFailsWhenPoppedOrTheProfileChanges)
{
    auto* page = new QLabel;
    push(QStringLiteral("p"), page);
    PageGuard guard(page);
    EXPECT_TRUE(guard);
    stack->pop();
    EXPECT_FALSE(guard); // popped, even before it is deleted
    // Popped pages are deleted through deferred deletion. Once that runs, the guard's page pointer
    // is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(guard.page(), nullptr);

    auto* other = new QLabel;
    push(QStringLiteral("q"), other);
    PageGuard second(other);
    const PageGuard across = PageGuard::acrossProfiles(other);
    // Writing a new active profile makes ordinary guards fail. A guard made with acrossProfiles
    // survives the change until its page is popped.
    homeStore().set(PrefKeys::activeProfile, QStringLiteral("profile_2"));
    EXPECT_FALSE(second);
    EXPECT_TRUE(across); // any profile
    stack->pop();
    EXPECT_FALSE(across);
}

// PageTask keeps a coroutine lambda, captures and all, until its task ends, hands it the guard
// it was given and passes its result and its error through.
TEST_F(PageStackTest, PageTaskKeepsItsWorkToTheEndAndHandsItTheGuard)
{
    auto* page = new QLabel;
    push(QStringLiteral("p"), page);
    const auto kept = std::make_shared<int>(0);
    const auto work = [](std::shared_ptr<int> held, Completion resume) {
        return [held, resume, word = QStringLiteral("kept")](const PageGuard& guard) -> QCoro::Task<QString> {
            co_await resume;
            co_return guard ? word : QStringLiteral("gone");
        };
    };
    const Completion acrossResumes;
    const Completion sameResumes;
    auto across = PageTask::run(PageGuard::acrossProfiles(page), work(kept, acrossResumes));
    auto same = PageTask::run(PageGuard(page), work(kept, sameResumes));
    // kept itself plus one copy in each of the two stored lambdas gives 3, so run holds each
    // lambda while its task waits.
    EXPECT_EQ(kept.use_count(), 3); // each waiting work still holds its captures
    // The profile changes before either work resumes, so the guard each one reads decides whether
    // it returns "kept" or "gone".
    homeStore().set(PrefKeys::activeProfile, QStringLiteral("profile_2"));
    acrossResumes.resolve();
    sameResumes.resolve();
    EXPECT_EQ(tavix::test::await(std::move(across)), QStringLiteral("kept"));
    EXPECT_EQ(tavix::test::await(std::move(same)), QStringLiteral("gone"));

    auto failing = PageTask::run(PageGuard(page), [](const PageGuard&) -> QCoro::Task<> {
        throw std::runtime_error("refused");
        co_return;
    });
    // The exception thrown inside the work is rethrown when its task is awaited.
    EXPECT_THROW(tavix::test::await(std::move(failing)), std::runtime_error);
}

TEST_F(PageStackTest, AnimatesOnlyWhereTheGateAllows)
{
    push(QStringLiteral("a"), new QLabel);
    // An allowed push starts one running motion, and the test waits for it to end before stopping
    // the gate.
    EXPECT_EQ(Motion::running(), 1);
    ASSERT_TRUE(spinUntil([] { return Motion::running() == 0; }));

    AnimationGate::setStopped(window.get(), true);
    // Stopping the gate on the window also covers the stack inside it.
    EXPECT_FALSE(AnimationGate::allows(stack));
    push(QStringLiteral("b"), new QLabel);
    EXPECT_EQ(Motion::running(), 0);
    AnimationGate::setStopped(window.get(), false);
    EXPECT_TRUE(AnimationGate::allows(stack));
}
