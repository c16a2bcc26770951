/*
 * Builds the feedback form (topic chips, contact fields, a capped message box and buttons) inside
 * a scroll area and runs it as an overlay dialog. FeedbackDialogState holds every value and
 * decision. The widgets write into it through their change signals, and render() copies it back
 * onto the widgets after each change. Send validates the state, then a coroutine calls the account
 * service and closes the overlay with the returned ticket, which showFeedbackDialog awaits and
 * shows as a snack. The constructor must fill the state before building the contact fields, and
 * must set m_context before the first render.
 */
#include "screens/accounts/FeedbackDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

#include "screens/accounts/AccountParts.h"
#include "screens/accounts/AccountStyle.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/common/PlatformName.h"
#include "services/locale/L.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/text/Label.h"
#include "services/updates/ProgramVersion.h"

namespace {

// Sets the order of the chips. Each key also builds the runtime text keys "feedback_topic_" + key
// for the chip and "feedback_hint_" + key for the placeholder.
const QString topicIcons[][2] = {
    {QStringLiteral("bug"), Icons::bugReport},
    {QStringLiteral("idea"), Icons::lightbulb},
    {QStringLiteral("other"), Icons::chatBubble},
};

QString programVersion()
{
    return ProgramVersion::current();
}

} // namespace

QCoro::Task<> showFeedbackDialog(QWidget* page, AccountService* accounts, QString topic)
{
    // Taken before the await and tested after it, so the snack is posted only while this guard
    // still holds for the page.
    const PageGuard opener = PageGuard::acrossProfiles(page);
    auto* dialog = new FeedbackDialog(accounts, topic, page);
    Completion closed = Overlays::dialog(page, dialog);
    // The overlay completes with whatever the dialog closes with: the ticket string from
    // sendMessage, or a value that Overlays::dismissed recognises.
    const QVariant ticket = co_await closed;
    if (Overlays::dismissed(ticket) || !opener)
        co_return;
    AccountParts::snack(page, L::of(page, Texts::feedback_sent, {{QStringLiteral("ticket"), ticket.toString()}}));
}

FeedbackDialog::FeedbackDialog(AccountService* accounts, const QString& topic, QWidget* context, QWidget* parent)
    : QWidget(parent), m_accounts(accounts)
{
    setObjectName(QStringLiteral("feedbackDialog"));
    // Must run before the parts are built, because buildContact seeds its fields from m_state.name
    // and m_state.email and the contact block's visibility comes from showContact. With a null
    // service there is no user, so the fields start empty and are shown.
    m_state.open(accounts ? accounts->user() : std::nullopt, topic);
    const QColor grey = QColor::fromRgba(AccountStyle::greyText);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 24, 24, 12);
    column->setSpacing(12);
    column->addWidget(Kit::paragraph(L::of(context, Texts::feedback_title), 20, Qt::white, 700, inner));
    column->addWidget(Kit::paragraph(L::of(context, Texts::feedback_sub), AccountStyle::bodyPx, grey, 400, inner));
    column->addLayout(buildTopics(inner, context));
    column->addWidget(buildContact(inner, context));
    addMessage(column, inner, context);
    column->addLayout(buildButtons(inner, context));
    wrapInScroll(inner);
    // render looks up the placeholder and error texts through m_context, so it must be set before
    // the first render; the build steps above take the context directly.
    m_context = context;
    // Applies the initial chip check, placeholder, contact visibility and counter, none of which
    // the build steps set.
    render();
}

// A chip per topic; the chosen one is checked.
QHBoxLayout* FeedbackDialog::buildTopics(QWidget* inner, QWidget* context)
{
    const QColor accent = Kit::accent(context);
    auto* topics = new QHBoxLayout;
    topics->setSpacing(8);
    for (const auto& entry : topicIcons) {
        const QString name = entry[0];
        auto* chip = new QPushButton(L::ofRuntimeKey(context, QStringLiteral("feedback_topic_") + name), inner);
        chip->setObjectName(QStringLiteral("topic_") + name);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(Fonts::text(13, 600));
        chip->setIcon(Icons::icon(entry[1], Qt::white, 18));
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: white; background: rgba(255,255,255,16); border: 1px solid rgba(255,255,255,30);"
                " border-radius: 16px; padding: 7px 14px; }"
                "QPushButton:checked { background: %1; border-color: %2; }")
                .arg(QColor(accent.red(), accent.green(), accent.blue(), 70).name(QColor::HexArgb), accent.name()));
        // Clicking the chosen chip toggles it off, but setTopic's render checks it again, so
        // exactly one chip stays checked.
        connect(chip, &QPushButton::clicked, this, [this, name] { setTopic(name); });
        topics->addWidget(chip);
        // Keyed by topic so that render and topicButton can find a chip from m_state.topic.
        m_topics.insert(name, chip);
    }
    topics->addStretch(1);
    return topics;
}

// The sender's name and e-mail address.
QWidget* FeedbackDialog::buildContact(QWidget* inner, QWidget* context)
{
    const auto tr = [context](TextKey key) { return L::of(context, key); };
    const QColor grey = QColor::fromRgba(AccountStyle::greyText);
    m_contact = new QWidget(inner);
    auto* contact = new QVBoxLayout(m_contact);
    contact->setContentsMargins(0, 0, 0, 0);
    contact->setSpacing(6);
    contact->addWidget(Kit::paragraph(tr(Texts::name), AccountStyle::smallPx, grey, 600, m_contact));
    // Seeded from the state that open() filled; later edits flow back only through the textChanged
    // connections below.
    m_name = Kit::field(m_state.name, QString(), m_contact);
    m_name->setObjectName(QStringLiteral("feedbackName"));
    contact->addWidget(m_name);
    contact->addWidget(Kit::paragraph(tr(Texts::email), AccountStyle::smallPx, grey, 600, m_contact));
    m_email = Kit::field(m_state.email, QString(), m_contact);
    m_email->setObjectName(QStringLiteral("feedbackEmail"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    contact->addWidget(m_email);
    contact->addWidget(Kit::paragraph(tr(Texts::feedback_email_hint), AccountStyle::smallPx, grey, 400, m_contact));
    // The state keeps the raw text; trimming happens only in the checks and when sending.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_state.name = text; });
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& text) { m_state.email = text; });
    return m_contact;
}

// The message, its length and the error of a failed send.
void FeedbackDialog::addMessage(QVBoxLayout* column, QWidget* inner, QWidget* context)
{
    const QColor grey = QColor::fromRgba(AccountStyle::greyText);
    column->addWidget(Kit::paragraph(L::of(context, Texts::support_message), AccountStyle::smallPx, grey, 600, inner));
    m_message = new QPlainTextEdit(inner);
    m_message->setObjectName(QStringLiteral("feedbackMessage"));
    m_message->setFont(Fonts::text(AccountStyle::bodyPx));
    m_message->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { color: white; background: rgba(255,255,255,26); border: 1px solid rgba(255,255,255,20);"
        " border-radius: 10px; padding: 6px; }"));
    // The height bounds scale with the font: with a line spacing of 20 px the box is 120 to 220 px
    // tall, the extra 20 covering padding and border.
    const int line = m_message->fontMetrics().lineSpacing();
    m_message->setMinimumHeight(5 * line + 20);
    m_message->setMaximumHeight(10 * line + 20);
    column->addWidget(m_message);
    // capMessage both cuts the text to messageMax and mirrors it into m_state.message and the
    // counter.
    connect(m_message, &QPlainTextEdit::textChanged, this, &FeedbackDialog::capMessage);
    m_count = Kit::paragraph(QString(), AccountStyle::smallPx, grey, 400, inner);
    m_count->setObjectName(QStringLiteral("feedbackCount"));
    // AlignAbsolute keeps the counter on the right even in right-to-left layouts.
    m_count->setAlignment(Qt::AlignAbsolute | Qt::AlignRight);
    column->addWidget(m_count);
    // Starts empty; render shows it only while m_state.error holds a text.
    m_error = Kit::paragraph(QString(), AccountStyle::bodyPx, QColor::fromRgba(AccountStyle::dangerColor), 600, inner);
    m_error->setObjectName(QStringLiteral("feedbackError"));
    column->addWidget(m_error);
}

QHBoxLayout* FeedbackDialog::buildButtons(QWidget* inner, QWidget* context)
{
    const QColor accent = Kit::accent(context);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = Kit::textButton(L::of(context, Texts::cancel), Qt::white, inner);
    m_cancel->setObjectName(QStringLiteral("feedbackCancel"));
    m_send = Kit::filledButton(L::of(context, Texts::support_send), accent, inner);
    m_send->setObjectName(QStringLiteral("feedbackSend"));
    m_send->setIcon(Icons::icon(Icons::send, Kit::onAccent(accent), 18));
    // A child of the send button, so render positions it in the button's own coordinates. It stays
    // hidden until a send is running.
    m_spinner = new BusySpinner(16, m_send);
    m_spinner->setColor(Kit::onAccent(accent));
    m_spinner->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    // Closes without a ticket, unlike the success path in sendMessage.
    connect(m_cancel, &QPushButton::clicked, this, [this] { Overlays::close(this); });
    connect(m_send, &QPushButton::clicked, this, &FeedbackDialog::send);
    return buttons;
}

// Taller than the window: the content scrolls inside the dialog.
void FeedbackDialog::wrapInScroll(QWidget* inner)
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the inner widget follows the viewport width; with the horizontal bar off,
    // content grows downward and scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The transparent viewport and inner widget let the overlay's background show through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

FeedbackDialog::~FeedbackDialog()
{
    m_message->clear();
}

QSize FeedbackDialog::sizeHint() const
{
    // Relies on the single QScrollArea child that wrapInScroll made in the constructor.
    const QWidget* inner = findChild<QScrollArea*>()->widget();
    const int wanted = inner->sizeHint().height() + 4;
    // Fits the dialog to its content, but caps it at 90 % of the window height less 48 px and
    // never goes below 240 px. Content of 600 px in a 700 px window gives min(604, max(240, 582))
    // = 582; in a 200 px window the result is 240.
    const int limit = window() ? int(window()->height() * 0.9) - 48 : wanted;
    return {AccountStyle::feedbackWidth, std::min(wanted, std::max(240, limit))};
}

void FeedbackDialog::setTopic(const QString& topic)
{
    // Any unknown key becomes "other".
    m_state.topic = FeedbackDialogState::topicOf(topic);
    render();
}

void FeedbackDialog::capMessage()
{
    // setPlainText below emits textChanged again, which re-enters here. This flag makes that inner
    // call return, so the cut text is handled once.
    if (m_capping)
        return;
    const QString text = m_message->toPlainText();
    const QString capped = FeedbackDialogState::capped(text);
    if (capped.size() != text.size()) {
        m_capping = true;
        // The cursor keeps its place, clamped into the shorter text: a 3805-character paste with
        // the cursor at its end leaves the cursor at 3800.
        const int position = std::min<int>(m_message->textCursor().position(), int(capped.size()));
        m_message->setPlainText(capped);
        QTextCursor cursor = m_message->textCursor();
        cursor.setPosition(position);
        m_message->setTextCursor(cursor);
        m_capping = false;
    }
    // Runs on every edit, cut or not, so m_state.message always matches the box.
    m_state.message = capped;
    m_count->setText(QStringLiteral("%1 / %2").arg(capped.size()).arg(FeedbackDialogState::messageMax));
}

void FeedbackDialog::render()
{
    // Exactly one chip ends up checked, because m_state.topic is always one of the three keys.
    for (auto it = m_topics.cbegin(); it != m_topics.cend(); ++it)
        it.value()->setChecked(it.key() == m_state.topic);
    m_message->setPlaceholderText(L::ofRuntimeKey(m_context, QStringLiteral("feedback_hint_") + m_state.topic));
    // validate can turn showContact on, so a name or e-mail error reveals the hidden fields on the
    // next render.
    m_contact->setVisible(m_state.showContact);
    m_error->setVisible(m_state.error.has_value());
    m_error->setText(m_state.error.value_or(QString()));
    m_send->setEnabled(!m_state.sending);
    m_cancel->setEnabled(!m_state.sending);
    // While sending, the send icon is removed and the spinner is drawn in its place, 16 px from
    // the button's left edge and centred vertically.
    m_send->setIcon(m_state.sending ? QIcon() : Icons::icon(Icons::send, Kit::onAccent(Kit::accent(m_context)), 18));
    m_spinner->setVisible(m_state.sending);
    m_spinner->move(16, (m_send->height() - m_spinner->height()) / 2);
    m_count->setText(QStringLiteral("%1 / %2").arg(m_state.message.size()).arg(FeedbackDialogState::messageMax));
    // Contact visibility and the error line change the content height, so the overlay must ask for
    // sizeHint again.
    updateGeometry();
}

void FeedbackDialog::send()
{
    // A second click while a send is running does nothing; the buttons are also disabled then.
    if (m_state.sending)
        return;
    // validate returns a text key rather than text. The key is looked up for the opener here, and
    // render shows the result.
    if (const std::optional<QString> failed = m_state.validate()) {
        m_state.error = L::ofRuntimeKey(m_context, *failed);
        render();
        return;
    }
    auto task = sendMessage();
    Guard::start(std::move(task));
}

QCoro::Task<> FeedbackDialog::sendMessage()
{
    // Alive is enough: a dialog dismissed meanwhile drops the answer with it.
    const PageGuard guard(this);
    // The sending state and the cleared error are rendered before the request, so the spinner
    // shows and both buttons stay locked during the wait.
    m_state.sending = true;
    m_state.error.reset();
    render();
    try {
        if (!m_accounts)
            throw std::runtime_error("no account service");
        // Name and e-mail are trimmed here, as in the checks. The body goes through outgoing(),
        // which appends a signature with the program version and platform.
        auto sending = m_accounts->sendSupport(m_state.name.trimmed(), m_state.email.trimmed(), m_state.topic,
            m_state.outgoing(programVersion(), platformName()));
        const QString ticket = co_await std::move(sending);
        // The dialog may be gone after the await. Only a live guard lets it close the overlay with
        // the ticket that showFeedbackDialog turns into a snack.
        if (guard.page())
            Overlays::close(this, ticket);
        co_return;
    } catch (const AccountException& failure) {
        if (guard.page())
            m_state.error = L::ofRuntimeKey(m_context, failure.key());
    } catch (...) {
        IgnoredError::note(std::current_exception(), "anything else reached no answer from the service");
        if (guard.page())
            m_state.error = L::of(m_context, Texts::err_network);
    }
    if (!guard.page())
        co_return;
    // Reached only after a failure: the buttons unlock and the error line shows, leaving the form
    // as it was for another try.
    m_state.sending = false;
    render();
}
